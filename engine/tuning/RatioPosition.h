#pragma once

#include "model/RatioLockSet.h"

namespace virela {

// How a step of the ratio lane is read.
enum class RatioStepMode {
    Bipolar,          // around the current ratio
    Absolute,         // across the ratio's whole range
    RankEncoded,      // as an entry of the ratio-lock set, which must not be empty
    AbsoluteDegrees,  // as one of 32 degrees of that set
};

// The FM ratio for a position of 0..1.
double fmRatioFromPosition(float position, RatioStepMode mode, const RatioLockSet& set, double currentRatio);

}  // namespace virela

/*
 * Maps a position to an FM ratio, either by choosing an entry or degree of the lock set or by
 * sweeping the parameter's range exponentially.
 */
#include "engine/tuning/RatioPosition.h"

#include <algorithm>
#include <cmath>

#include "base/Saturate.h"
#include "model/Parameters.h"

namespace virela {
namespace {

constexpr int kAbsoluteDegrees = 32;

// Position 1.0 would land one past the last share, hence the clamp.
int shareOf(float position, int shares) {
    return std::clamp(saturateCast<int>(position * static_cast<float>(shares)), 0, shares - 1);
}

}  // namespace

double fmRatioFromPosition(float position, RatioStepMode mode, const RatioLockSet& set, double currentRatio) {
    if (mode == RatioStepMode::RankEncoded) return set.ratios[shareOf(position, set.count)];
    if (mode == RatioStepMode::AbsoluteDegrees) {
        const int degree = shareOf(position, kAbsoluteDegrees);
        // Only a period above 1 lets a degree go past the set's last entry.
        const double ratio = set.ratioLockDegreeRatio(set.period > 1.0 ? degree : std::min(degree, set.count - 1));
        return ratio > 0.0 ? clampToParamRange(kParamRatio, ratio) : currentRatio;
    }
    const ParamSpec& range = paramSpecs[kParamRatio];
    const bool absolute = mode == RatioStepMode::Absolute;
    // Bipolar at 0.5 gives exponent 0, so the current ratio stays.
    const double reach = std::pow(range.max / range.min, absolute ? position : 2.0 * position - 1.0);
    return clampToParamRange(kParamRatio, (absolute ? range.min : currentRatio) * reach);
}

}  // namespace virela

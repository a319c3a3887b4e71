#pragma once

#include <array>
#include <span>

#include "model/ScaleRecord.h"

namespace virela {

// The pitches of one period of the tuning, on which the Scale fold model places its partials.
struct PitchSet {
    PitchSet();  // 12-tone equal temperament

    // Takes the frequencies of one period's degrees. An unusable input is refused and changes nothing.
    bool assignRatios(std::span<const double> frequenciesHz, double periodRatio);

    std::array<double, kMaxScaleDegrees> positions{};  // octaves above the first degree, ascending, below the period
    int count = 0;
    double period = 1.0;  // octaves
    double base = 0.0;    // log2 of the first degree's frequency in Hz
};

// The positions, in octaves from -1 to 6, at which the low-pass gate's lock lets its tone rest.
struct PitchGrid {
    std::array<float, 128> octaves{};  // ascending
    int count = 0;
};

}  // namespace virela

#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Saturate.h"

// How a rate knob of 0..1 is read, by the LFOs and by the envelope repeat alike.
namespace virela {

inline constexpr std::array<double, 12> kLfoDivisionBeats{32,  16,   8,     4,       2,       1,
                                                          0.5, 0.25, 0.125, 2.0 / 3, 1.0 / 3, 1.0 / 6};

// 0.05 Hz to 20 Hz.
inline double freeLfoRateHz(double knob) { return 0.05 * std::pow(400.0, knob); }

constexpr int syncDivisionIndex(double knob) { return nearestChoice(knob * 11.0, 11); }

// A cycle that is measured in beats.
struct LfoSync {
    int division = 0;
    bool dotted = false;
    double bpm = 120.0;

    double beats() const { return kLfoDivisionBeats[std::clamp(division, 0, 11)] * (dotted ? 1.5 : 1.0); }
    double secondsPerBeat() const { return 60.0 / std::max(20.0, bpm); }
    double rateHz() const { return 1.0 / std::max(0.001, secondsPerBeat() * beats()); }
};

}  // namespace virela

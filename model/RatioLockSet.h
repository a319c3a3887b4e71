#pragma once

#include <array>

namespace virela {

inline constexpr int kMaxLockRatios = 8;

// A degree of the tuning that the user has picked for the ratio lock.
struct DegreePick {
    int degree = 0;
    int octave = 0;

    bool operator==(const DegreePick&) const = default;
};

// The few ratios of the tuning that the ratio lock allows.
struct RatioLockSet {
    std::array<double, kMaxLockRatios> ratios{};  // ascending
    int count = 0;
    double period = 0.0;  // the ratio at which the set repeats; 0 when it does not

    // The allowed ratio nearest to the given one.
    double snapRatioToLock(double ratio) const;
    int nearestRatioIndex(double ratio) const;

    // Counts through the set and on into the neighbouring periods. 0 where there is no such degree.
    double ratioLockDegreeRatio(double degree) const;
    double ratioLockSemitones(double degree) const;
};

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>

namespace virela {

// The tuning's ratios to its reference key, between which a drifting voice wanders. Empty without a tuning.
struct TuningRatios {
    std::array<double, 32> ratios{};  // ascending
    int count = 0;

    // One of the ratios within so many octaves of `base`, chosen by the seed; `base` itself when there is none.
    double pickRandomTuningRatio(std::uint32_t seed, double base, double rangeOctaves) const;
};

}  // namespace virela

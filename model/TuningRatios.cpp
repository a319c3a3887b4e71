/*
 * Picks a repeatable ratio near a base from an ascending list by binary search, using a built-in
 * list when there are no tuning ratios.
 */
#include "model/TuningRatios.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr std::array kRatiosWithoutTuning{0.5, 0.667, 0.75, 1.0, 1.333, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
constexpr std::uint32_t kMaxCandidates = 16;

}  // namespace

double TuningRatios::pickRandomTuningRatio(std::uint32_t seed, double base, double rangeOctaves) const {
    const std::span<const double> list =
        count > 0 ? std::span(ratios).first(count) : std::span<const double>(kRatiosWithoutTuning);
    const auto first = std::ranges::lower_bound(list, base * std::exp2(-rangeOctaves));
    const auto end = std::ranges::upper_bound(list, base * std::exp2(rangeOctaves));
    if (end <= first) return base;

    // Base 1 with a range of one octave leaves seven built-in candidates, 0.5 to 2.0. Beyond
    // sixteen, only the lowest sixteen can be drawn.
    const std::uint32_t candidates = std::min(static_cast<std::uint32_t>(end - first), kMaxCandidates);
    return first[(saturateCast<std::uint32_t>(base * 1000.0) ^ seed * 0x9E3779B1u) % candidates];
}

}  // namespace virela

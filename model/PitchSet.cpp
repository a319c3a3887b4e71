/*
 * Reduces the frequencies of a tuning's degrees to a sorted set of distinct positions within one
 * period, measured in octaves above the first degree. A new set starts out as twelve equal steps
 * from kReferenceKey.
 */
#include "model/PitchSet.h"

#include <algorithm>
#include <cmath>

namespace virela {
namespace {

constexpr double kSamePitchOctaves = 1e-9;

bool isPositive(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

PitchSet::PitchSet() {
    std::array<double, 12> frequencies{};
    for (int i = 0; i < 12; ++i)
        frequencies[i] = 440.0f * std::exp2(static_cast<float>(kReferenceKey + i - 69) / 12.0f);
    assignRatios(frequencies, 2.0);
}

bool PitchSet::assignRatios(std::span<const double> frequenciesHz, double periodRatio) {
    if (frequenciesHz.empty() || frequenciesHz.size() > positions.size()) return false;
    // All checks come before the first write, so a refusal leaves the old set whole. The period
    // ratio must be finite and above 1.
    if (!isPositive(periodRatio - 1.0) || !std::ranges::all_of(frequenciesHz, isPositive)) return false;

    period = std::log2(periodRatio);
    base = std::log2(frequenciesHz.front());
    const auto used = std::span(positions).first(frequenciesHz.size());
    std::ranges::transform(frequenciesHz, used.begin(), [&](double hz) {
        // With a period of one octave and a first degree of 440 Hz, 330 Hz lies at -0.415 and
        // wraps to 0.585.
        double position = std::fmod(std::log2(hz) - base, period);
        if (position < 0.0) position += period;
        // Adding the period to a tiny negative remainder can round to the period itself, which is
        // the first degree again.
        return position < period ? position : 0.0;
    });
    std::ranges::sort(used);

    count = 0;
    // Compacts in place: count never passes the position being read, so no unread value is
    // overwritten.
    for (const double position : used)
        if (count == 0 || position - positions[count - 1] > kSamePitchOctaves) positions[count++] = position;
    if (count > 1 && period - positions[count - 1] <= kSamePitchOctaves) --count;  // the next period's first degree
    return true;
}

}  // namespace virela

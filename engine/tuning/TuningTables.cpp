/*
 * Derives the ratio lock's set, the list of usable ratios, the pitch set and the pitch grid from
 * the tuning. buildRatioLockSet() chooses between the user's picks and simple fractions, and
 * buildPitchGrid() then works from such a set alone, while the other two read the keys directly.
 */
#include "engine/tuning/TuningTables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/Parameters.h"

namespace virela {
namespace {

constexpr int kSemitones = 12;

void sortRatios(RatioLockSet& set) { std::ranges::sort(std::span(set.ratios).first(set.count)); }

RatioLockSet pickedRatios(const KeyTuning& keys, const DegreeSelection& selection) {
    RatioLockSet set;
    const int size = keys.scaleSize();
    for (const DegreePick& pick : selection.all()) {
        // In 64 bits, so that a large octave cannot overflow before the range check. With 12
        // degrees, octave 1 and degree 7 lie 19 keys above the reference.
        const std::int64_t key = std::int64_t{pick.octave} * size + kReferenceKey + pick.degree;
        // A pick that the present scale lacks is left out, not moved to a neighbour.
        if (pick.degree < 0 || pick.degree >= size || key < 0 || key >= kKeyCount) continue;
        const double ratio = keys.ratioOf(static_cast<int>(key));
        const auto isSame = [ratio](double stored) { return std::abs(stored - ratio) < 1e-6; };
        if (std::ranges::none_of(std::span(set.ratios).first(set.count), isSame)) set.ratios[set.count++] = ratio;
    }
    sortRatios(set);
    const double period = keys.ratioOf(kReferenceKey + size);
    set.period = period > 1.0 ? period : 2.0;
    return set;
}

struct Fraction {
    double value;
    double score;  // higher for smaller numbers
};

// Keeps the closest fraction less than 0.005 away, and on a tie the smaller denominator, which
// came first. For 1.4983 that is 3/2, 0.0017 off, with a score of 95; 6/4 is no closer.
std::optional<Fraction> nearbyFraction(double ratio) {
    constexpr int kLargestDenominator = 16;
    std::optional<Fraction> best;
    double bestError = 0.005;
    for (int denominator = 1; denominator <= kLargestDenominator; ++denominator) {
        const double numerator = std::round(denominator * ratio);
        const double error = std::abs(numerator / denominator - ratio);
        if (numerator <= 0.0 || error >= bestError) continue;
        best = {numerator / denominator, 100.0 - denominator - numerator};
        bestError = error;
    }
    return best;
}

RatioLockSet simplestRatios(const KeyTuning& keys) {
    constexpr int kLargestWhole = 5;
    // Enough for the offers below: the unison, 11 keys and 4 whole numbers.
    std::array<Fraction, kSemitones + kLargestWhole> candidates{};
    int count = 0;
    const auto offer = [&](Fraction fraction) {
        const auto isSame = [&](const Fraction& other) { return std::abs(other.value - fraction.value) < 0.001; };
        if (std::ranges::none_of(std::span(candidates).first(count), isSame)) candidates[count++] = fraction;
    };
    // Outscores the rest, which reach 98 at most, so the unison survives the cut to
    // kMaxLockRatios.
    offer({1.0, 100.0});
    for (int i = 1; i < kSemitones; ++i)
        if (const auto fraction = nearbyFraction(keys.ratioOf(kReferenceKey + i))) offer(*fraction);
    for (int whole = 2; whole <= kLargestWhole; ++whole) offer({static_cast<double>(whole), 100.0 - whole});

    // This very exchange decides between equal scores, and saved sounds depend on its outcome.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (candidates[j].score > candidates[i].score) std::swap(candidates[i], candidates[j]);

    RatioLockSet set{.count = std::min(count, kMaxLockRatios)};
    for (int i = 0; i < set.count; ++i) set.ratios[i] = candidates[i].value;
    sortRatios(set);
    return set;
}

// Shifts the pitch by whole periods to its lowest place from -1 up, then repeats it upwards. With
// a period of one octave, 0.585 starts at -0.415 and ends at 5.585. The period must be above 0.
void addRepeats(PitchGrid& grid, double octave, double periodOctaves) {
    // The small excess keeps a pitch that rounding puts just above 6.
    constexpr double kLowest = -1.0, kHighest = 6.000000001;
    octave -= std::floor((octave - kLowest) / periodOctaves) * periodOctaves;
    for (; octave <= kHighest && grid.count < std::ssize(grid.octaves); octave += periodOctaves)
        grid.octaves[grid.count++] = static_cast<float>(octave);
}

}  // namespace

RatioLockSet buildRatioLockSet(const KeyTuning& keys, const DegreeSelection& selection) {
    if (!keys.isActive()) return {};
    const RatioLockSet picked = pickedRatios(keys, selection);
    return picked.count > 0 ? picked : simplestRatios(keys);
}

TuningRatios buildTuningRatios(const KeyTuning& keys) {
    TuningRatios list;
    if (!keys.isActive()) return list;
    const auto rounded = [](double ratio) { return std::round(ratio * 1000.0) / 1000.0; };
    for (int key = 0; key < kKeyCount && list.count < std::ssize(list.ratios); ++key) {
        const double ratio = keys.ratioOf(key, 0);
        // Only ratios that the parameter can hold unchanged are listed.
        if (ratio != clampToParamRange(kParamRatio, ratio)) continue;
        const auto isSame = [&](double stored) { return std::abs(rounded(stored) - rounded(ratio)) < 0.001; };
        if (std::ranges::none_of(std::span(list.ratios).first(list.count), isSame)) list.ratios[list.count++] = ratio;
    }
    std::ranges::sort(std::span(list.ratios).first(list.count));
    return list;
}

PitchSet buildPitchSet(const KeyTuning& keys) {
    PitchSet set;
    if (!keys.isActive()) return set;
    std::array<double, kMaxScaleDegrees> frequencies{};
    const int count = std::min(keys.scaleSize(), kMaxScaleDegrees);
    for (int i = 0; i < count; ++i) frequencies[i] = keys.keyToFrequency(kReferenceKey + i, 0);
    set.assignRatios(std::span(frequencies).first(count), keys.period());
    return set;
}

PitchGrid buildPitchGrid(const RatioLockSet& lockSet) {
    // Unison and octave are in the grid whatever the set holds.
    PitchGrid grid{.octaves = {0.0f, 1.0f}, .count = 2};
    const double periodOctaves = lockSet.period > 1.0 ? std::log2(lockSet.period) : 1.0;
    for (int i = 0; i < lockSet.count; ++i) addRepeats(grid, std::log2(lockSet.ratios[i]), periodOctaves);
    if (lockSet.count == 0)
        for (int i = 0; i < kSemitones; ++i) addRepeats(grid, static_cast<double>(i) / kSemitones, periodOctaves);

    // Taken before count is reset, so it still covers the whole list.
    const std::span octaves = std::span(grid.octaves).first(grid.count);
    std::ranges::sort(octaves);
    // Drops near-equal pitches in place by comparing each with the last one kept. The write
    // position never passes the read position, so nothing unread is overwritten.
    grid.count = 1;
    for (const float octave : octaves)
        if (octave - octaves[grid.count - 1] > 0.0001f) octaves[grid.count++] = octave;
    return grid;
}

}  // namespace virela

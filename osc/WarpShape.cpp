/*
 * Builds wavetables with ever fewer harmonics and reads a morphing waveform from them. Once per
 * block, the carrier's highest increment is widened for feedback and then for folding, and the
 * result picks two neighbouring mip levels and a fraction between them. Each sample then
 * interpolates within and between those levels, and blends the two waves next to its shape value.
 */
#include "osc/WarpShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/Saturate.h"
#include "dsp/Math.h"
#include "osc/FastSine.h"
#include "osc/OscBlock.h"

namespace virela {
namespace {

constexpr int kLength = BandLimitedTables::kLength;
constexpr int kLastLevel = BandLimitedTables::kLevels - 1;
constexpr int kLevelsPerOctave = 4;
constexpr int kTopHarmonic = 511;
constexpr double kFirstLevelIncrement = 0.0008806261997633485;  // puts the top harmonic on the band limit

// Four levels up doubles the increment and so halves the harmonics, from 511 to about 255. At the
// last level fewer than 3 fit, which leaves the fundamental.
int highestHarmonic(int level) {
    const double increment = std::exp2(static_cast<double>(level) / kLevelsPerOctave) * kFirstLevelIncrement;
    return std::clamp(saturateCast<int>(kBandLimit / increment), 1, kTopHarmonic);
}

// Each level is the next narrower one plus a few more harmonics.
void buildWavetables(BandLimitedTables::Family& family, int falloffPower) {
    std::vector<double> cosine(kLength), sum(kLength);
    for (int i = 0; i < kLength; ++i) cosine[i] = std::cos(2.0 * std::numbers::pi * i / kLength);

    double energy = 0.0;
    int harmonic = 1;
    // Runs from the narrowest level to the widest. `sum`, `energy` and `harmonic` must live
    // outside the loop, as each level adds to what the one before left.
    for (int level = kLastLevel; level >= 0; --level) {
        for (; harmonic <= highestHarmonic(level); harmonic += 2) {
            const double amplitude = (harmonic % 4 == 1 ? -1.0 : 1.0) / std::pow(harmonic, falloffPower);
            for (int i = 0; i < kLength; ++i) sum[i] += amplitude * cosine[harmonic * i % kLength];
            energy += amplitude * amplitude;
        }
        // A sum of cosines has a mean square of half its energy, so this scale gives every level
        // the power of a unit sine.
        const double scale = 1.0 / std::sqrt(energy);
        // The extra last sample repeats the first, so a read at `i + 1` needs no wrap.
        for (int i = 0; i <= kLength; ++i) family[level][i] = static_cast<float>(sum[i % kLength] * scale);
    }
}

float widenByFeedback(float bandwidth, float feedback) {
    // Negative feedback counts double: -1 gives a depth of 0.905, 1 gives 0.452, and 0 leaves the
    // bandwidth as it was.
    const float depth = 0.45238936f * (feedback >= 0.0f ? feedback : -2.0f * feedback);
    const float widened = (1.0f + depth) * bandwidth;
    return (std::sqrt(1.8f * depth * bandwidth + widened * widened) + widened) * 0.5f;
}

float widenByFold(float bandwidth, float fold) {
    constexpr float kMostFromFolding = 0.0375f;
    // At fold 2 a bandwidth of 0.01 becomes 0.025, and 0.02 stops at 0.0375. One already above
    // that limit is kept, never narrowed.
    return std::max(bandwidth, std::min(kMostFromFolding, (std::max(fold - 1.0f, 0.0f) * 1.5f + 1.0f) * bandwidth));
}

// A sine whose rise takes 6 % of the cycle.
float skewedSine(float phase) {
    constexpr float kRise = 0.06f;
    // Phase 0.03 reads the sine at 0.25 and phase 0.53 reads it at 0.75; both pieces meet at 0.5.
    return fastSine(phase < kRise ? phase * (0.5f / kRise) : (phase - kRise) * (0.5f / (1.0f - kRise)) + 0.5f);
}

}  // namespace

BandLimitedTables::BandLimitedTables() {
    buildWavetables(bright, 1);
    buildWavetables(mellow, 2);
}

const BandLimitedTables& bandLimitedTables() {
    static const BandLimitedTables tables;
    return tables;
}

WarpMipRef chooseWarpMip(float peakIncrement, float feedback, float fold) {
    // The floor keeps the logarithm finite when the carrier stands still.
    const float bandwidth = maxOf(widenByFold(widenByFeedback(peakIncrement, feedback), fold), 1e-9f);
    const float octaves = fastLog2(bandwidth / static_cast<float>(kFirstLevelIncrement));
    const float position = clampTo(kLevelsPerOctave * octaves + 1.0f, 0.0f, kLastLevel);  // one level of headroom
    const int level = saturateCast<int>(position);
    // At the last level both indices are equal, so the blend stays inside the table.
    return {&bandLimitedTables(), level, std::min(level + 1, kLastLevel), position - static_cast<float>(level)};
}

float warpShape(float phase, float shape, const WarpMipRef& mip) {
    phase = wrapCycles(phase);
    if (phase < 0.0f) phase += 1.0f;
    const int whole = saturateCast<int>(phase * kLength);
    const float fraction = phase * kLength - static_cast<float>(whole);
    // A tiny negative phase can round to 1 when 1 is added, which gives index 2048; the mask turns
    // it into 0.
    const int i = whole & (kLength - 1);
    const auto read = [&](const BandLimitedTables::Family& family) {
        const auto& wide = family[mip.level];
        const auto& narrow = family[mip.nextLevel];
        return blend(blend(wide[i], wide[i + 1], fraction), blend(narrow[i], narrow[i + 1], fraction), mip.fraction);
    };

    // Each third of the shape range blends one pair of waves: shape 0.5 gives position 1.5, midway
    // between mellow and bright.
    const float position = 3.0f * shape;
    if (position <= 1.0f) return blend(fastSine(phase), read(mip.tables->mellow), position);
    if (position <= 2.0f) return blend(read(mip.tables->mellow), read(mip.tables->bright), position - 1.0f);

    // The last two waves have little in common, so their blend would dip in level.
    const float skew = position - 2.0f;
    // The divisor is 1 at both ends and 0.75 midway, which lifts the middle of the blend by a
    // third.
    return blend(read(mip.tables->bright), skewedSine(phase), skew) / std::sqrt(1.0f - 1.75f * skew * (1.0f - skew));
}

}  // namespace virela

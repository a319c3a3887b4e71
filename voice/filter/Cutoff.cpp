/*
 * Works out where the filter's cutoff lands. One path scales it by the note's pitch; the other
 * pulls it onto an allowed ratio of that pitch and glides there sample by sample. Correction
 * factors come on top, read from a table over frequency and, for a locked filter, blended toward a
 * factor that puts the resonant peak on the cutoff. Only the glide keeps state between blocks.
 */
#include "voice/filter/Cutoff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// Points must rise in frequency, because the search in filterCutoffComp stops at the first one
// above the block's lowest cutoff.
struct VoicingPoint {
    float hz, lowPass, highPass;
};

// Joined by straight lines over the logarithm of the frequency, and level beyond the ends.
constexpr std::array<VoicingPoint, 9> kVoicing = {{{100.0f, 0.74f, 1.179f},
                                                   {250.0f, 0.799f, 1.28f},
                                                   {500.0f, 0.811f, 1.223f},
                                                   {1000.0f, 0.783f, 1.236f},
                                                   {2000.0f, 0.786f, 1.265f},
                                                   {4000.0f, 0.807f, 1.223f},
                                                   {8000.0f, 0.822f, 1.142f},
                                                   {12000.0f, 0.852f, 1.194f},
                                                   {19000.0f, 1.0f, 1.0f}}};

bool isVoiced(FilterMode mode) { return mode == FilterMode::LowPass || mode == FilterMode::HighPass; }

std::pair<float, float> rangeOf(const Block64& block) {
    Float4 low = load(block.data()), high = low;
    for (int i = kLanes; i < kBlockSize; i += kLanes) {
        low = minOf(low, load(&block[i]));
        high = maxOf(high, load(&block[i]));
    }
    return {-highestLane(-low), highestLane(high)};
}

}  // namespace

float keyTrackFactor(float amount, float pitchHz) {
    constexpr float kCentreHz = 261.6f;
    if (std::abs(amount) <= 0.001f) return 1.0f;
    // An octave above the centre, an amount of 0.5 gives 1 + (2 - 1) * 0.5 = 1.5, and -0.5 gives
    // its reciprocal, 0.667. The floor below keeps that division finite at very low pitches.
    const float factor = 1.0f + (pitchHz / kCentreHz - 1.0f) * std::abs(amount);
    return amount > 0.0f ? factor : 1.0f / std::max(0.001f, factor);
}

float lockCutoffToScale(float cutoffHz, float pitchHz, const RatioLockSet& allowed) {
    if (pitchHz <= 1.0f || cutoffHz <= 0.0f) return cutoffHz;
    float nearest = std::numeric_limits<float>::infinity();  // in octaves below the cutoff
    for (const double ratio : std::span(allowed.ratios).first(allowed.count)) {
        if (ratio <= 0.0) continue;
        // Whole octaves drop out, so each ratio stands for all its octaves. For a cutoff of 700
        // Hz, a pitch of 100 and a ratio of 1.5, log2(700 / 150) = 2.22 leaves 0.22, and the
        // cutoff moves down to 600. With no positive ratio it stays as it is.
        const float distance = wrapCycles(fastLog2(cutoffHz / (pitchHz * static_cast<float>(ratio))));
        if (std::abs(distance) < std::abs(nearest)) nearest = distance;
    }
    return std::isfinite(nearest) ? std::clamp(cutoffHz * fastExp2(-nearest), 20.0f, 20000.0f) : cutoffHz;
}

void CutoffLock::render(float lockedHz, bool snap, float sampleRate, Block64& cutoffHz) {
    constexpr float kGlideSeconds = 0.008f;
    if (!on_ || snap) currentHz_ = targetHz_ = lockedHz;
    // Changes of up to half a hertz leave the target alone, so small wobbles in the locked
    // frequency do not move the cutoff.
    if (std::abs(lockedHz - targetHz_) > 0.5f) targetHz_ = lockedHz;
    on_ = true;

    const float coefficient = 1.0f - fastExp(-1.0f / (sampleRate * kGlideSeconds));
    float current = currentHz_;
    for (float& sample : cutoffHz) {
        // Written before the step, so that a snap is heard exactly on the locked frequency from
        // the first sample.
        sample = current;
        current += (targetHz_ - current) * coefficient;
    }
    currentHz_ = current;
}

// Only the lines that the block's cutoffs touch are worked out: seldom more than one, and none where it is level.
Block64 filterCutoffComp(FilterMode mode, const Block64& cutoffHz) {
    if (!isVoiced(mode)) return Block64::filled(1.0f);
    const auto factorAt = [mode](std::size_t point) {
        return mode == FilterMode::LowPass ? kVoicing[point].lowPass : kVoicing[point].highPass;
    };

    const auto [lowestHz, highestHz] = rangeOf(cutoffHz);
    std::size_t point = 0;
    while (point + 1 < kVoicing.size() && kVoicing[point + 1].hz <= lowestHz) ++point;

    Block64 factor = Block64::filled(factorAt(point));
    // Each line adds its own rise, clamped to its ends: nothing for a cutoff below it, the full
    // rise for one above. In a low-pass block from 200 to 400 Hz, the sample at 400 gets 0.74 +
    // 0.059 + 0.008 = 0.807.
    for (; point + 1 < kVoicing.size() && kVoicing[point].hz < highestHz; ++point) {
        const float fromHz = kVoicing[point].hz, toHz = kVoicing[point + 1].hz;
        const float slope = (factorAt(point + 1) - factorAt(point)) / fastLog2(toHz / fromHz);
        const auto rise = [=](auto hz) { return slope * fastLog2(clampTo(hz, fromHz, toHz) * (1.0f / fromHz)); };
        if (lowestHz == highestHz)
            factor += rise(lowestHz);
        else
            factor += mapBlock(rise, cutoffHz);
    }
    return factor;
}

Block64 filterBandwidthComp(FilterMode mode, const Block64& cutoffHz, const Block64& damping, float sampleRate) {
    const Block64 voicing = filterCutoffComp(mode, cutoffHz);
    if (!isVoiced(mode)) return voicing;

    const auto correct = [=](Float4 voiced, Float4 hz, Float4 wantedDamping) {
        const Float4 k = minOf(wantedDamping, Float4(1.0f));
        const Float4 peakRatio = sqrtOf(1.0f - 0.5f * k * k);
        const Float4 cutoff = clampTo(hz / sampleRate, 1e-6f / kPi, kHighestCutoff);
        // Resonance peaks below the cutoff in a low-pass and above it in a high-pass, so the shift
        // is undone in opposite directions, on the warped frequency where the ratio holds.
        const Float4 warped = mode == FilterMode::HighPass ? tanPi(cutoff) * peakRatio : tanPi(cutoff) / peakRatio;
        const Float4 onPeak = xsimd::atan(warped) / (kPi * cutoff);
        // A geometric blend: a damping of 1 or more keeps the voicing, 0.5 or less puts the peak
        // fully on the cutoff, and 0.7 goes about half the way.
        return voiced * fastPow(onPeak / voiced, minOf(-fastLog2(k), Float4(1.0f)));
    };
    if (isConstant(cutoffHz) && isConstant(damping))
        return Block64::filled(firstLane(correct(voicing.first(), cutoffHz.first(), damping.first())));
    return mapBlock(correct, voicing, cutoffHz, damping);
}

}  // namespace virela

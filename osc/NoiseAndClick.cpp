/*
 * Fades the oscillator's signal toward white noise, adds a short noise burst at a note's start,
 * and divides the added noise between the places before and behind the filters. Noise and click
 * share one amount per sample and one noise source. The click's envelope and the position between
 * the two places carry over from block to block.
 */
#include "osc/NoiseAndClick.h"

#include <algorithm>

#include "dsp/BlockMath.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr int kPlacementSamples = 256;
// Such noise has a mean square of 1/3, so the root of 3 brings it to 1.
constexpr float kUnitPower = 1.7320508f;  // for noise that is even over -1..1
constexpr float kClickSeconds = 0.0015f;
constexpr float kQuietEnoughToClick = 0.01f;

Block64 drawNoise(Xorshift32& generator) {
    Block64 noise;
    for (float& sample : noise) sample = generator.nextBipolar();
    return noise;
}

// Where the lower half of the mix has gone into phase noise, only the upper half adds white noise.
Block64 whiteNoiseAmount(const Block64& mix, ShapeMode shape) {
    Block64 amount = mix;
    // A mix of 0.75 gives 0.5 here, and anything up to 0.5 gives none.
    if (shape != ShapeMode::Carrier) setScaled(amount, mix, 2.0f, -1.0f);
    clampBlock(amount, 0.0f, 1.0f);
    return amount;
}

void addClick(NoiseAndClickState& state, const NoiseAndClickInputs& in, Block64& amount) {
    if (in.timing.startsNote() && in.previousLevel < kQuietEnoughToClick) state.clickEnvelope = 1.0f;
    const float decay = fastExp(-1.0f / (in.timing.sampleRate * kClickSeconds));
    // The envelope falls by a factor of e every 1.5 ms, so it ends after about 17 ms and usually
    // spans several blocks.
    for (int i = 0; i < kBlockSize && state.clickEnvelope > 1e-5f; ++i) {
        amount[i] += state.clickEnvelope * std::min(in.clickAmount, 1.0f);
        state.clickEnvelope *= decay;
    }
}

Block64 shareAfterFilters(NoiseAndClickState& state, const NoiseAndClickInputs& in) {
    // A tail holds its position, while a voice moves one step per sample toward the chosen side,
    // so a switch under a held note takes 256 samples.
    const int direction = in.timing.isTail() ? 0 : in.afterFilters ? 1 : -1;
    Block64 position;
    for (float& sample : position) {
        sample = static_cast<float>(state.placement) / kPlacementSamples;
        state.placement = std::clamp(state.placement + direction, 0, kPlacementSamples);
    }
    return mapBlock(fastRaisedCosine<Float4>, position);
}

}  // namespace

bool renderNoiseAndClick(NoiseAndClickState& state, OscGenerators& generators, const NoiseAndClickInputs& in,
                         const OscBlock& osc, Block64& signal, Block64& afterFilters) {
    // A new note begins at its chosen place with no crossfade.
    if (in.timing.startsNote()) state.placement = in.afterFilters ? kPlacementSamples : 0;
    const bool clicks = in.clickAmount > 1e-4f;
    if (!osc.noiseActive && !clicks) return false;

    Block64 amount;
    if (osc.noiseActive) {
        amount = whiteNoiseAmount(in.noiseMix, osc.shapeMode);
        // Done before the click joins the amount, so that the click does not duck the signal.
        for (int i = 0; i < kBlockSize; ++i) signal[i] *= 1.0f - amount[i];
    }
    if (clicks) addClick(state, in, amount);

    // Noise that the oscillator has already drawn is used again instead of drawing a second block.
    Block64 added = amount * (osc.noiseActive ? osc.noise : drawNoise(generators.noise(in.timing)));
    added *= in.velocity * kUnitPower;

    const bool splits = in.afterFilters || state.placement != 0;
    if (splits) {
        afterFilters = added * shareAfterFilters(state, in);
        // What goes behind the filters is taken away here, so both shares add up to the whole.
        addScaled(added, afterFilters, -1.0f);
    }
    signal += added;
    return splits;
}

}  // namespace virela

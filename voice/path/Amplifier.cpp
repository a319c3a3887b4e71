/*
 * Shapes the loudness of a block with two curves, a gain and a control for the low-pass gate. Both
 * start from the amp envelope and velocity, take in pressure, and are delayed to match the filters
 * before they meet the signal. The gate gets the first chance to apply them; if it declines, the
 * plain gain is used. The delay lines, the gate's state and the last control value carry over, so
 * blocks must come in order.
 */
#include "voice/path/Amplifier.h"

#include <algorithm>
#include <cmath>

namespace virela {
namespace {

constexpr float kSourceChangeSeconds = 0.005f;
constexpr float kGateGainExponent = 1.4f;

LowPassGateInputs gateInputs(const VoiceBlockContext& context, const AmplifierInputs& in, const Block64& gain,
                             const Block64& control) {
    return {.sampleRate = context.rates.sampleRate,
            .on = context.params.isOn(kParamLpg),
            .quiet = context.note.gateQuiet,
            .gain = gain,
            .control = control,
            .frequency = in.frequency,
            .tone = {in.controls[BlockControl::LpgTone], in.targets.find(ModTarget::LpgTone)},
            .response = {in.controls[BlockControl::LpgResponse], in.targets.find(ModTarget::LpgResponse)},
            .ring = {in.controls[BlockControl::LpgRing], in.targets.find(ModTarget::LpgRing)},
            .lockGrid = context.params.isOn(kParamLpgLock) ? context.inputs.tuning.pitchGrid : nullptr};
}

}  // namespace

void Amplifier::process(const VoiceBlockContext& context, const AmplifierInputs& in, Block64& signal) {
    Block64 gain, control;
    velocity_.applyVelocityAmp(context, in.ampEnvelope, gate_.mix >= 1.0f, gain, control);
    // The first envelope has already shaped `gain`, so its contour must not be applied twice.
    if (in.gateEnvelope == 0)
        control = gain;
    else
        control *= in.gateContour;

    // A pressure of -0.25 leaves 0.75 of both curves; from -1 down they stay closed instead of
    // turning negative.
    if (const Block64* pressure = in.expression.find(ExpressionTarget::Gate)) {
        for (int i = 0; i < kBlockSize; ++i) {
            const float opening = std::max(0.0f, 1.0f + (*pressure)[i]);
            gain[i] *= opening;
            control[i] *= opening;
        }
    }
    // The slide comes before the delay, so that it arrives together with the sound it belongs to.
    if (!context.isTail()) bridgeSourceChange(context, in.gateEnvelope, control);
    waitForFilters(gain, control);

    if (!renderLowPassGate(gate_, gateInputs(context, in, gain, control), signal)) signal *= gain;

    if (const Block64* level = in.targets.find(ModTarget::Level))
        for (int i = 0; i < kBlockSize; ++i) signal[i] *= std::min(std::max(1.0f + (*level)[i], 0.0f), 2.0f);
}

float Amplifier::level() const {
    return gate_.mix > 0.0f ? blend(plainLevel(), std::pow(gate_.level, kGateGainExponent), gate_.mix) : plainLevel();
}

// The filters hold the sound back by a fixed delay, and what opens the amplifier waits for it.
void Amplifier::waitForFilters(Block64& gain, Block64& control) {
    gain = gainLine_.process(gain);
    control = controlLine_.process(control);
}

// When another envelope takes over an open gate, the control slides there from where the old one left it.
void Amplifier::bridgeSourceChange(const VoiceBlockContext& context, int source, Block64& control) {
    // Without an earlier source, or with a quiet gate, there is nothing to slide from.
    if (!lastSource_ || context.note.gateQuiet) {
        heldShare_ = 0.0f;
    } else if (lastSource_ != source) {
        heldShare_ = 1.0f;
        heldControl_ = lastControl_;
    }
    lastSource_ = source;

    // At 48 kHz the slide takes 240 samples, so `heldShare_` has to last over several blocks.
    const float step = context.rates.invSampleRate / kSourceChangeSeconds;
    for (int i = 0; i < kBlockSize && heldShare_ > 0.0f; ++i) {
        heldShare_ = std::max(0.0f, heldShare_ - step);
        control[i] = blend(control[i], heldControl_, heldShare_);
    }
    // Taken after the blend, so that a further change in mid-slide sets out from the value
    // actually reached.
    lastControl_ = control.last();
}

}  // namespace virela

/*
 * Lets copies of voices sound on through the normal renderer while a short ramp takes them to
 * silence. A slot's fade position runs from 0 to 1; at 1 the slot is free and rendering skips it.
 * Tails overwrite the same workspace blocks as the voices do.
 */
#include "voice/VoiceTails.h"

#include <algorithm>

#include "dsp/BlockMath.h"
#include "voice/PanLaw.h"

namespace virela {
namespace {

constexpr float kFadeSeconds = 0.005f;

void fadeOut(float& position, float sampleRate, Block64& signal) {
    // At 48 kHz the fade takes 240 samples. In blocks of 64, the position goes 0, 0.267, 0.533,
    // 0.8 and then stops at 1, which ends the tail.
    const float step = 1.0f / std::max(1.0f, kFadeSeconds * sampleRate);
    Block64 gains;
    for (int i = 0; i < kBlockSize; ++i) gains[i] = std::max(0.0f, 1.0f - position - step * static_cast<float>(i));
    raisedCosineBlock(gains);
    signal *= gains;
    position = std::min(1.0f, position + step * kBlockSize);
}

PanGains<float> gainsOf(const KitInputs& kit, int pad, float pan) {
    if (!kit.on || pad == kNoPad) return panGains(pan, 1.0f);
    // Pan and level come from the kit as it is now, not as it was when the tail began. Pans of 0.7
    // and 0.6 end at 1.
    return panGains(std::clamp(pan + kit.pads[pad].pan, -1.0f, 1.0f), kit.pads[pad].level);
}

}  // namespace

void VoiceTails::startVoiceTail(const Voice& voice, float pan) {
    // Free slots stand at 1, the highest position, so they are taken before one that still sounds.
    VoiceTail& tail = *std::ranges::max_element(tails_, {}, &VoiceTail::fadePosition);
    tail.voice = voice;
    tail.pan = pan;
    tail.fadePosition = 0.0f;
}

void VoiceTails::renderTailVoices(const BlockInputs& inputs, const VoiceRates& rates, VoiceWorkspace& work,
                                  Block64& left, Block64& right) {
    for (VoiceTail& tail : tails_) {
        if (!tail.isActive()) continue;
        Block64 signal;
        render(tail.voice, inputs, rates, work, signal);
        fadeOut(tail.fadePosition, rates.sampleRate, signal);
        const PanGains gains = gainsOf(inputs.kit, tail.voice.note.kit.pad(), tail.pan);
        addScaled(left, signal, gains.left);
        addScaled(right, signal, gains.right);
    }
}

void VoiceTails::silence() {
    for (VoiceTail& tail : tails_) tail.fadePosition = 1.0f;
}

// A tail holds the pitch, the gate and the expression with which its voice's last block ended. Its gate thus has
// no edge, and no note ever starts or ends on it.
void VoiceTails::render(Voice& voice, const BlockInputs& inputs, const VoiceRates& rates, VoiceWorkspace& work,
                        Block64& out) {
    // The note refers to these two blocks, so they must live until the renderer is done.
    const Block64 pitch = Block64::filled(voice.last.pitch);
    const Block64 gate = Block64::filled(voice.last.gateOpen ? 1.0f : 0.0f);
    const VoiceNote note{.pitch = pitch, .gate = gate, .key = pitch.last(), .noGlide = true, .isLatest = false};
    expression_.hold(inputs.play.expressionOn ? voice.last.expression : std::nullopt);

    const VoiceBlockContext context{inputs, rates, VoiceParams(*inputs.applied), kTailIndex, voice.noteEvents(gate)};
    VoiceRenderer(voice, context, note, expression_, work, nullptr).renderVoice(out);
}

}  // namespace virela

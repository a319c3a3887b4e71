/*
 * Gives a voice its own LFO, seeded from the shared one and then ticked once per block with the
 * shared rate, settings and shapes. The first active block copies the shared state so the output
 * continues without a jump. Notes then restart the copy at phase 0 or, in the Free mode, at an
 * offset drawn from FreeStarts.
 */
#include "voice/lfo/VoiceLfo.h"

#include <cmath>
#include <numbers>

namespace virela {

FreeStarts::Start FreeStarts::next() {
    // Successive calls give offsets of about 0.618, 0.236 and 0.854.
    const double turns = ++count_ * (std::numbers::phi - 1.0);
    return {count_, turns - std::floor(turns)};
}

void VoiceLfo::render(const VoiceBlockContext& context, const LfoInputs& shared, FreeStarts& freeStarts) {
    const bool firstUse = !active_;
    active_ = shared.voiceMode != VoiceRunMode::Shared;
    if (!active_) return;

    previous_ = now_;
    if (firstUse) {
        now_ = shared.now;
        previous_ = shared.previous;
        lfo_ = *shared.shared;
        lfo_.follow(std::nullopt);
        lfo_.cancelResetCrossfade();
        if (!context.note.starts()) return;  // the shared LFO has made this block's step already
    }
    if (context.note.starts()) restart(context, shared, freeStarts);

    lfo_.setShapes(shared.shared->shapes());
    lfo_.setPhaseBend(shared.shared->phaseBend());
    now_ = lfo_.tick(shared.rateHz, shared.settings, context.rates.sampleRate);
    if (context.note.restart) previous_ = now_;
}

void VoiceLfo::restart(const VoiceBlockContext& context, const LfoInputs& shared, FreeStarts& freeStarts) {
    float phase = 0.0f;
    if (shared.voiceMode == VoiceRunMode::Free) {
        const FreeStarts::Start start = freeStarts.next();
        phase = static_cast<float>(start.offset) + shared.shared->phase();
        // Wraps the sum back into one cycle: 0.618 + 0.5 becomes 0.118.
        phase -= std::floor(phase);
        lfo_.reseed(12345u - start.number * 1640531535u);
    }
    lfo_.restart(phase);
    lfo_.restartFade();
    if (context.note.restart)
        lfo_.forgetOutput();
    else
        lfo_.startResetCrossfade(context.rates.sampleRate);
}

}  // namespace virela

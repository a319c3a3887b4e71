#pragma once

#include <array>

#include "dsp/Block64.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/VoiceRenderer.h"
#include "voice/VoiceTails.h"
#include "voice/matrix/ModDisplay.h"

namespace virela {

// The eight voices and the eight tails on which stolen notes fade out. Built and prepared on the main thread; from then
// on it belongs to the audio thread.
class VoiceBank {
public:
    // The inputs must outlive the bank, and be up to date for every call that is part of a block.
    explicit VoiceBank(const BlockInputs& inputs);

    // Also silences everything.
    void prepare(float sampleRate);

    // Once per block, after the inputs are filled and before any voice or tail renders.
    void beginBlock();

    // The pad that the voice is about to play in this block, or null. Expression depths are read through it.
    const PatchSlot* padForBlock(int voice, const VoiceNote& note) const;

    // `pan` is the voice's place without its pad's. A tail taken from the voice stays there.
    VoiceLevel renderVoice(int voice, const VoiceNote& note, const ExpressionBlocks& expression, float pan,
                           Block64& out);

    // Adds the tails, faded and panned, to the two blocks.
    void renderTailVoices(Block64& left, Block64& right);

    // Takes a voice out of play. What it still sounds goes on as a tail.
    void retireVoice(int voice, float pan);

    // Silences a voice at once.
    void resetVoice(int voice);

    // Silences every voice and tail at once.
    void silenceAll();

    // The next voice without a pitch of its own starts on its note instead of gliding there.
    void forgetGlideOrigin();

    // Its envelopes and its low-pass gate have come to rest.
    bool isIdle(int voice) const;
    bool isAmpEnvelopeOff(int voice) const;
    bool wasGateOpen(int voice) const;  // at the end of its last block

    // The kit pad that it plays; -1 for none, and outside kit mode.
    int kitPad(int voice) const;

    // For the one voice that the editor follows, after it has rendered: also advances the envelopes that the sound has
    // no use for, so that their graphs move.
    VoiceDisplay displayVoice(int voice, const Block64& gate);

    const VoiceModDisplay& modDisplay(int voice) const;

    // Each filter's key-tracking factor less one, as last rendered.
    std::array<float, kFilterCount> keyTrackOffset() const;

private:
    const BlockInputs& inputs_;
    VoiceRates rates_;
    std::array<Voice, kMaxVoices> voices_;
    std::array<VoiceModDisplay, kMaxVoices> displays_;
    VoiceTails tails_;
    VoiceWorkspace work_;
};

}  // namespace virela

#pragma once

#include <array>

#include "voice/Voice.h"
#include "voice/VoiceRenderer.h"

namespace virela {

// Copies of voices that were taken for a new note or out of play, each fading out over 5 ms. Audio thread only.
class VoiceTails {
public:
    // When all are busy, the one nearest to silence gives way.
    void startVoiceTail(const Voice& voice, float pan);

    void renderTailVoices(const BlockInputs& inputs, const VoiceRates& rates, VoiceWorkspace& work, Block64& left,
                          Block64& right);

    void silence();

private:
    struct VoiceTail {
        Voice voice;
        float pan = 0.0f;
        float fadePosition = 1.0f;

        bool isActive() const { return fadePosition < 1.0f; }
    };

    void render(Voice& voice, const BlockInputs& inputs, const VoiceRates& rates, VoiceWorkspace& work, Block64& out);

    std::array<VoiceTail, kMaxVoices> tails_;
    ExpressionBlocks expression_;
};

}  // namespace virela

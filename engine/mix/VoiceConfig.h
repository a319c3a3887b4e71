#pragma once

#include <array>

#include "engine/mix/VoiceMixer.h"
#include "engine/notes/NoteInput.h"
#include "model/Parameters.h"

namespace virela {

// Lets the voice mode, the voice count and the glide follow their parameters without cutting a held note, and ends any
// voice whose gate outlasts its key. Audio thread.
class VoiceConfig {
public:
    VoiceConfig(NoteInput& notes, VoiceMixer& mixer) : notes_(notes), mixer_(mixer) {}

    // Before the notes of each block. A new mode or count waits until no key is held.
    void applyVoiceConfig(const ParamValues& applied, bool smoothGlide);

    // After each block.
    void watchStuckVoices();

private:
    bool isStuck(int voice) const;

    NoteInput& notes_;
    VoiceMixer& mixer_;
    VoiceMode mode_ = VoiceMode::Poly;
    int slots_ = 0;  // 0 until the first configuration
    float glideSeconds_ = -1.0f;
    std::array<int, kMaxVoices> stuckBlocks_{};
};

}  // namespace virela

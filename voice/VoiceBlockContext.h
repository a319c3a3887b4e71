#pragma once

#include "voice/BlockInputs.h"
#include "voice/VoiceParams.h"
#include "voice/VoiceRates.h"

namespace virela {

inline constexpr int kNoSample = -1;
inline constexpr int kTailIndex = -1;

// What the gate does in one block, and how it finds the voice.
struct NoteEvents {
    int start = kNoSample;   // the last rise of the gate
    int off = kNoSample;     // the last fall that no rise follows
    bool gateQuiet = false;  // the amplitude and the low-pass gate have both closed

    // The rest is set only when a note starts.
    float velocity = 0.0f;     // as played, before any curve
    float level = 0.0f;        // how loud the voice still was
    bool retrigger = false;    // it was still sounding, or its filters were still ringing
    bool fromSilence = false;  // its level was next to nothing
    bool restart = false;      // nothing of it could be heard, so modulation may jump
    bool tailTaken = false;    // what could be heard has moved to a tail

    bool starts() const { return start != kNoSample; }
};

// What every stage needs to know about the block that it renders for one voice or tail.
struct VoiceBlockContext {
    const BlockInputs& inputs;
    const VoiceRates& rates;
    VoiceParams params;
    int voiceIndex;
    NoteEvents note;
    bool freshState = false;  // a load has replaced the sound since this voice's last block

    bool isTail() const { return voiceIndex == kTailIndex; }
};

}  // namespace virela

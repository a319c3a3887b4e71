#pragma once

#include "dsp/Block64.h"
#include "dsp/Random.h"

namespace virela {

// Who is playing this block, and whether a note begins in it.
struct BlockTiming {
    float sampleRate = 48000.0f;
    int voiceIndex = 0;             // negative for a tail
    int noteStart = -1;             // the sample at which a note starts, or -1
    int restartSample = -1;         // the first sample at which the declick ramp stands at zero, or -1
    bool retrigger = false;         // the note starts while the voice still sounds or rings
    bool startFromSilence = false;  // the note starts on a silent voice

    bool isTail() const { return voiceIndex < 0; }
    bool startsNote() const { return noteStart >= 0 && !isTail(); }
};

// The controls that all three oscillators read, each with all its modulation applied but not clamped.
struct OscInputs {
    const BlockTiming& timing;
    const Block64& frequency;  // Hz
    const Block64& ratio;      // drift included
    const Block64& fmIndex;
    const Block64& fmDepth;  // the velocity's factor on the index
    const Block64& feedback;
    const Block64& shape;
    const Block64& noiseMix;
    bool noiseActive;  // the noise mix, its smoother or its modulation is above 1e-4
};

// The generators that a voice's oscillators share. They run on when the oscillator type changes.
struct OscGenerators {
    Xorshift32& noise(const BlockTiming& timing);
    Xorshift32& startPhase(const BlockTiming& timing);

private:
    Xorshift32 noise_, startPhase_;
};

}  // namespace virela

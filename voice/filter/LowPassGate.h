#pragma once

#include "dsp/DcBlocker.h"
#include "model/PitchSet.h"
#include "voice/filter/StateVariable.h"

namespace virela {

// Removes what offset the folder and the filters leave, ahead of the amplifier.
inline void voiceDcBlock(DcBlocker& blocker, float sampleRate, Block64& signal) {
    constexpr float kCornerRadiansPerSecond = 31.4159f;  // 5 Hz
    blocker.process(signal, kCornerRadiansPerSecond, sampleRate);
}

// An amplifier that darkens as it closes: a sluggish level follower drives both the gain and a low-pass filter.
// Audio thread only; a voice reset assigns a fresh one.
struct LowPassGateState {
    float level = 0.0f;          // the follower, 0..1
    float mix = 0.0f;            // from the plain amplifier at 0 to the gate at 1
    float cutoffOctaves = 0.0f;  // above the note
    SvfIntegrators filter;
};

struct GateControl {
    const Block64& value;
    const Block64* modulation;  // the matrix's target block; null while nothing is routed to it
};

struct LowPassGateInputs {
    float sampleRate;
    bool on;
    bool quiet;                // nothing sounds, so the gate may switch without a crossfade
    const Block64& gain;       // of the plain amplifier
    const Block64& control;    // what the follower follows
    const Block64& frequency;  // the note's, in Hz
    GateControl tone;          // octaves above the note when fully open, 0..6
    GateControl response;
    GateControl ring;
    const PitchGrid* lockGrid;  // null while the lock is off
};

// Gates `signal` in place. Returns false, and leaves it alone, when the gate is off and has faded out: the caller
// then applies the plain gain.
bool renderLowPassGate(LowPassGateState& state, const LowPassGateInputs& in, Block64& signal);

}  // namespace virela

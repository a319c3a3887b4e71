#pragma once

#include <optional>

#include "dsp/Block64.h"
#include "dsp/Smoother.h"
#include "voice/VoiceBlockContext.h"

namespace virela {

// Bends a velocity by the velocity curve, -1..1. A positive curve lifts soft notes.
float curvedVelocity(float velocity, float curve);

// How velocity colours one block: a factor on the FM depth and one on both cutoffs.
struct TimbreFactors {
    Block64 depth, cutoff;
};

class VelocityTimbre {
public:
    void render(const VoiceBlockContext& context, float velocity, TimbreFactors& out);

private:
    std::optional<float> amount_;
};

// The amplitude of a voice: its first envelope times the gain of its velocity.
class VelocityAmp {
public:
    // `velocityGain` gets the velocity's share of `gain`. `gateSmoothsDrop` says that the low-pass gate stands between
    // this gain and the sound, which lets even a retriggered note drop to a softer velocity at once.
    void applyVelocityAmp(const VoiceBlockContext& context, const Block64& envelope, bool gateSmoothsDrop,
                          Block64& gain, Block64& velocityGain);

    // Both as of the end of the last block.
    float velocityGain() const { return gain_.value; }
    float level() const { return lastEnvelope_ * gain_.value; }

private:
    void renderVelocityGain(const VoiceBlockContext& context, bool gateSmoothsDrop, Block64& out);
    void softenRelease(int noteOff, Block64& envelope);

    Smoother gain_;
    float target_ = 0.0f;
    float lastEnvelope_ = 0.0f;
    float releaseFrom_ = 0.0f;
    float releasePosition_ = 1.0f;
};

}  // namespace virela

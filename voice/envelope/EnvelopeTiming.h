#pragma once

#include <cstdint>
#include <span>

#include "dsp/Block64.h"
#include "voice/envelope/EnvelopeParams.h"

namespace virela {

// What happens to an envelope in one block: one bit per sample.
struct EnvelopeEvents {
    std::uint64_t gate = 0;
    std::uint64_t triggers = 0;
    std::uint64_t repeats = 0;

    bool gateAt(int sample) const { return (gate >> sample & 1) != 0; }
    bool triggersAt(int sample) const { return (triggers >> sample & 1) != 0; }
    bool repeatsAt(int sample) const { return (repeats >> sample & 1) != 0; }

    // The first sample after the given one at which anything happens, or the block size.
    int nextAfter(int sample) const;
};

// A short smoothstep from an earlier level, which hides a corner in the envelope.
class DeclickRamp {
public:
    void startAfterDelay(float level, float sampleRate);
    void startAtRepeat(float level, float sampleRate);
    void apply(std::span<float> samples);

private:
    void start(float level, float lengthSamples);

    float from_ = 0.0f;
    int position_ = 0;
    int length_ = 0;
};

// The part of an envelope that both response models share: the gate, the one-shot latch, the repeat and the de-click.
class EnvelopeTiming {
public:
    EnvelopeEvents scan(const Block64& gate, const EnvelopeParams& params, int noteStart);

    // Takes in the trigger and the gate of one sample. True when a repeat restarts the attack there.
    bool follow(const EnvelopeEvents& events, int sample, TriggerMode mode, bool inDelay);

    bool keyDown() const { return gate_; }
    bool isOpen() const { return gate_ || oneShot_; }
    void endOneShot() { oneShot_ = false; }

    DeclickRamp& declick() { return declick_; }

private:
    std::uint64_t countRepeats(float period, int noteStart);

    bool gate_ = false;
    bool oneShot_ = false;  // keeps the envelope open until its decay has ended
    float repeatCount_ = 0.0f;
    DeclickRamp declick_;
};

}  // namespace virela

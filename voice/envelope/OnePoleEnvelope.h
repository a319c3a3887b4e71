#pragma once

#include <span>

#include "dsp/Block64.h"
#include "model/UiFeed.h"
#include "voice/envelope/EnvelopeTiming.h"

namespace virela {

// The exponent by which the one-pole model bends a stage, for a curve of -1..1.
float curvePower(float curve);

// Bends a value that lies between two levels by a power law, keeping both ends.
float curvePowerRemap(float value, float from, float to, float power);

// The response of older patches: each stage is a one-pole step that aims a tenth beyond its goal, so that it arrives.
class OnePoleEnvelope {
public:
    void render(Block64& out, const EnvelopeEvents& events, EnvelopeTiming& timing, const EnvelopeParams& params,
                float sampleRate);

    // Attack, decay, sustain, release or idle; the delay and the hold run beside these.
    EnvelopeStage stage() const { return core_.stage; }
    EnvelopeDisplay display(float level, const EnvelopeParams& params) const;

private:
    struct EnvelopeCore {
        EnvelopeStage stage = EnvelopeStage::Idle;
        float value = 0.0f;
        float previous = 0.0f;
        float target = 0.0f;
        float overshoot = 0.0f;
        float rate = 0.0f;
        bool lastGate = false;
    };

    struct Countdown {
        int left = 0;
        int length = 0;

        bool running() const { return left > 0; }
        float progress() const { return 1.0f - static_cast<float>(left) / static_cast<float>(length); }
    };

    struct Powers {
        float attack, decay, release;
    };

    void trigger(const EnvelopeParams& params);
    void restartAttack();
    bool rests(const EnvelopeTiming& timing) const;
    bool passDelay(EnvelopeTiming& timing, float sampleRate);
    void step(bool gate, const EnvelopeParams& params, float sampleRate);
    bool hasArrived(const EnvelopeParams& params) const;
    void enter(EnvelopeStage stage, const EnvelopeParams& params, float sampleRate);
    void hold(bool open, int holdSamples);
    float bend(const Powers& powers, float sustain) const;

    EnvelopeCore core_;
    Countdown delay_;
    Countdown hold_;
    bool holdSpent_ = false;
    float lastOutput_ = 0.0f;     // before the de-click
    float releaseOutput_ = 0.0f;  // what was heard when the release began
    float releaseValue_ = 0.0f;   // the unbent value at that moment
};

}  // namespace virela

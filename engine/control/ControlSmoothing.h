#pragma once

#include <array>

#include "dsp/Random.h"
#include "engine/control/GlobalModulation.h"
#include "voice/BlockInputs.h"

namespace virela {

// Smooths the values that all voices share, once for all of them, and lets each pitch class drift. Audio thread.
class ControlSmoothing {
public:
    explicit ControlSmoothing(BlockInputs& inputs);

    // Every smoother starts at its parameter's applied value.
    void prepare(float sampleRate);

    // The tuning changed under the ratio lock: if that moves the ratio, it should slide there.
    void expectRatioJump() { ratioJumpPending_ = true; }

    void run(const GlobalModulation& modulation);

    // The position of a cutoff's knob that stands for its smoothed value.
    float cutoffKnobPosition(BlockControl cutoff) const;

private:
    void smooth(BlockControl control, float target);
    void smoothRatio(const RatioSteps::Result& ratio);
    void endRatioGlide();
    void drift();

    BlockInputs& inputs_;
    float sampleRate_ = 44100.0f;
    bool foldReady_ = false;
    bool ratioJumpPending_ = false;
    bool ratioGlideActive_ = false;
    std::array<Xorshift32, 12> driftState_;
    float driftRetention_ = 1.0f;
};

}  // namespace virela

#pragma once

#include "dsp/Block64.h"

namespace virela {

// A one-pole smoother for a parameter. At rest it costs one step and a fill.
struct Smoother {
    float value = 0.0f;
    float coefficient = 1.0f;  // 1 is no smoothing

    void setTime(float milliseconds, float sampleRate);

    void process(Block64& out, float target);

    // Also lands exactly on the target once a step no longer changes the value, rather than just short of it.
    void processSettling(Block64& out, float target);

    // Advances by one block and gives its last sample, or the target itself once the value has come to rest.
    double renderBlockLast(double target);

    // Advances by one block like `process` and gives its last sample.
    float processLast(float target);

    // True when a block toward this target would repeat `value` throughout.
    bool restsAt(float target) const { return stepToward(target) == value; }

    float stepToward(float target) const { return (target - value) * coefficient + value; }
};

}  // namespace virela

#pragma once

#include "dsp/Block64.h"

namespace virela {

// A one-pole high-pass that removes an offset.
class DcBlocker {
public:
    // `corner` is the corner frequency in radians per second.
    void process(Block64& signal, float corner, float sampleRate) {
        const float pole = 1.0f - corner / sampleRate;
        float lastIn = lastIn_, lastOut = lastOut_;
        for (float& sample : signal) {
            lastOut = pole * lastOut + (sample - lastIn);
            lastIn = sample;
            sample = lastOut;
        }
        lastIn_ = lastIn;
        lastOut_ = lastOut;
    }

private:
    float lastIn_ = 0.0f, lastOut_ = 0.0f;
};

}  // namespace virela

#pragma once

#include <cmath>

#include "dsp/Block64.h"
#include "dsp/OnePole.h"

namespace virela {

// A one-pole high-pass that removes an offset.
class DcBlocker {
public:
    // `corner` is the corner frequency in radians per second.
    void process(Block64& signal, float corner, float sampleRate) {
        OnePoleLanes leak(1.0f - corner / sampleRate, lastOut_);
        Float4 before(lastIn_);
        for (int i = 0; i < kBlockSize; i += kLanes) {
            const Float4 in = load(&signal[i]);
            const Float4 previous = _mm_move_ss(shiftLanesUp<1>(in), before);
            store(&signal[i], leak.next(in - previous));
            before = spreadLane<3>(in);
        }
        lastIn_ = firstLane(before);
        lastOut_ = leak.state();
    }

    // The summed magnitudes of its two states.
    float ringing() const { return std::abs(lastIn_) + std::abs(lastOut_); }

private:
    float lastIn_ = 0.0f, lastOut_ = 0.0f;
};

}  // namespace virela

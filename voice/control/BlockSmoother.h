#pragma once

#include <algorithm>

#include "dsp/Block64.h"

namespace virela {

// Smooths a block that is already moving. It does not carry one note into the next: at a note's start it jumps.
class BlockSmoother {
public:
    void smoothBlockFrom(Block64& block, int noteStart, float coefficient) {
        const int jumpAt = primed_ ? noteStart : std::max(noteStart, 0);
        float state = state_;
        for (int i = 0; i < kBlockSize; ++i) {
            if (i == jumpAt) state = block[i];
            block[i] = state += (block[i] - state) * coefficient;
        }
        holdAt(state);
    }

    void holdAt(float value) {
        state_ = value;
        primed_ = true;
    }

    // The next block starts from its own first value.
    void unprime() { primed_ = false; }

    float value() const { return state_; }

private:
    float state_ = 0.0f;
    bool primed_ = false;
};

}  // namespace virela

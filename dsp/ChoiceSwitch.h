#pragma once

#include "dsp/Block64.h"

namespace virela {

// A choice, such as a filter mode, that a sounding voice changes by a crossfade of four blocks. A change that
// arrives during a crossfade waits for its end.
template <typename Choice>
class ChoiceSwitch {
public:
    // Call before each block. The very first choice always applies at once.
    void select(Choice wanted, bool atOnce) {
        if (atOnce || !chosen_) {
            from_ = to_ = wanted;
            elapsed_ = 0;
            chosen_ = true;
        } else if (!running()) {
            to_ = wanted;
        }
    }

    void finishBlock() {
        if (!running()) return;
        elapsed_ = (elapsed_ + kBlockSize) % kLength;
        if (elapsed_ == 0) from_ = to_;
    }

    Choice from() const { return from_; }
    Choice to() const { return to_; }
    bool running() const { return from_ != to_; }

    // How far the crossfade has come at a sample of this block, from 0 up to 1.
    float progress(int sample) const { return static_cast<float>(elapsed_ + sample) * (1.0f / kLength); }

    Block64 progress() const {
        Block64 block;
        for (int i = 0; i < kBlockSize; ++i) block[i] = progress(i);
        return block;
    }

private:
    static constexpr int kLength = 4 * kBlockSize;

    Choice from_{}, to_{};
    int elapsed_ = 0;
    bool chosen_ = false;
};

}  // namespace virela

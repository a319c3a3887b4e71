#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/Block64.h"

namespace virela {

// Widens the sound with three swept echoes of its middle: one for each side and one for both. The stereo spread sets
// both the depth of the sweep and the level. Audio thread, but for `prepare`, which allocates.
class Chorus {
public:
    void prepare(float sampleRate);
    void clear();

    // Always listens, so that it has something to play as soon as the spread rises.
    void process(const Block64& spread, Block64& left, Block64& right);

private:
    static constexpr int kTaps = 3;

    Block64 renderTap(int tap, const Block64& spread);

    std::vector<float> ring_;  // its size is a power of two
    std::uint32_t written_ = 0;
    float sampleRate_ = 48000.0f;
    float slowPhase_ = 0.0f, fastPhase_ = 0.0f;
    std::array<float, kTaps> lastSweep_{};
};

}  // namespace virela

#pragma once

#include <array>

#include "dsp/Block64.h"

namespace virela {

// Keeps both channels under a ceiling, also between their samples, with one gain that falls before a peak leaves it.
// Audio thread.
class Limiter {
public:
    static constexpr int kLookahead = 32;  // frames, and the plug-in's latency
    static constexpr float kCeiling = 0.870964f;

    // Also clears its state.
    void prepare(float sampleRate);
    void reset();

    void process(Block64& left, Block64& right);

private:
    // The end of the last block, followed by this one.
    using Span = std::array<float, kLookahead + kBlockSize>;

    bool findTargets();

    Span left_{}, right_{};
    Span gainTargets_{};
    bool wasLimiting_ = false;  // the last block had targets below 1
    float gain_ = 1.0f;
    float releaseCoefficient_ = 1.0f;
};

}  // namespace virela

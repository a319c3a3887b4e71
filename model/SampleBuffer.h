#pragma once

#include <vector>

namespace virela {

// The mono sample that the Granular oscillator plays. Built and freed on the main thread; empty means no sample.
struct SampleBuffer {
    std::vector<float> frames;
    double sampleRate = 48000.0;
};

}  // namespace virela

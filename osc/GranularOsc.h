#pragma once

#include <array>

#include "model/SampleBuffer.h"
#include "osc/OscBlock.h"
#include "osc/OscInputs.h"

namespace virela {

inline constexpr int kGrainCount = 4;

// Overlapping windowed grains of the loaded sample. Audio thread only.
struct GranularOscState {
    // Positions are in frames. Single precision could not resolve a step late in a long sample.
    std::array<double, kGrainCount> position{};
    std::array<float, kGrainCount> rate{};  // frames per sample; negative backwards, 0 for an idle grain
    std::array<float, kGrainCount> windowPhase{}, windowIncrement{};

    double scanPosition = 0.0;
    float countdown = 0.0f;  // samples until the next grain
    Xorshift32 generator;
};

// Within the parameters' ranges.
struct GranularInputs {
    const SampleBuffer* sample = nullptr;  // silence without one
    float scan = 1.0f;
    float density = 1.0f;
    float reverse = 0.0f;
    float window = 0.0f;
    float jitterCents = 0.0f;
    float span = 0.0f;
};

// Of the common controls, the FM index sets the grain length, the shape the start position, the noise mix its
// scatter and feedback the chance of an octave jump.
void renderGranularOsc(GranularOscState& state, const OscInputs& in, const GranularInputs& granular, OscBlock& out);

}  // namespace virela

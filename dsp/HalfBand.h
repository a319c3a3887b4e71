#pragma once

#include <array>
#include <span>

#include "dsp/Block64.h"

namespace virela {

// The half-band filters of every oversampled stage: Kaiser-windowed sincs of 15 or 31 taps. Every second tap is
// zero, so each filter runs in polyphase form at the lower of its two rates.

// The most samples, counted at the lower rate, that one call may take.
inline constexpr int kMaxHalfBandRun = 2 * kBlockSize;

// Room for one block at a multiple of the sample rate.
template <int Factor>
using OversampledBlock = std::array<float, Factor * kBlockSize>;

// A control at twice the rate.
inline OversampledBlock<2> holdForTwoSteps(const Block64& control) {
    OversampledBlock<2> steps;
    for (int i = 0; i < kBlockSize; ++i) steps[2 * i] = steps[2 * i + 1] = control[i];
    return steps;
}

// Doubles the rate.
template <int Taps>
class Upsampler {
public:
    using History = std::array<float, Taps / 2>;

    // Writes two samples for each one it reads.
    void process(std::span<const float> in, float* out);

    // Takes note of input without filtering it, so that `process` can resume seamlessly.
    void skip(std::span<const float> in);

private:
    History history_{};
};

// The sample of each pair at which a decimator takes its output. `Second` is half an output sample less late.
enum class DecimateAt { First, Second };

// Halves the rate.
template <int Taps, DecimateAt At>
class Decimator {
public:
    // Reads two samples for each one it writes.
    void process(const float* in, std::span<float> out);

private:
    std::array<float, Taps / 2> firsts_{}, seconds_{};
};

}  // namespace virela

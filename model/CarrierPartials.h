#pragma once

#include <array>

namespace virela {

inline constexpr int kMaxCarrierPartials = 48;

// The partials of the Carrier shape, which lie on the tuning's pitches. The engine keeps them; voices only read.
struct CarrierPartials {
    using Row = std::array<float, kMaxCarrierPartials>;

    alignas(16) Row ratio{};  // to the fundamental, ascending
    alignas(16) Row logRatio{};
    alignas(16) Row startPhase{};  // cycles
    alignas(16) Row targetAmplitude{};
    alignas(16) Row amplitude{};          // at the end of this block
    alignas(16) Row previousAmplitude{};  // at its start
    int count = 0;                        // fading partials included
    float builtShape = 0.0f;              // the shape value that the target amplitudes stand for
};

}  // namespace virela

#pragma once

#include <array>

namespace virela {

inline constexpr int kFoldHarmonics = 32;

// The amplitudes of the cosine harmonics from the first up.
using FoldSpectrum = std::array<float, kFoldHarmonics>;

// What the harmonic analysis reads.
struct ShapeTables {
    static constexpr int kPoints = 128;
    using Cycle = std::array<float, kPoints>;

    ShapeTables();

    Cycle sineTable;  // `fastSine`
    std::array<Cycle, kFoldHarmonics> cosBasis;
    std::array<double, kFoldHarmonics> harmonicOctaves;  // above the fundamental
};

// Built at the first call, which must not come from the audio thread.
const ShapeTables& sharedShapeTables();

// The spectrum of the oscillator's sine after the fold curve.
FoldSpectrum buildSpectralWeights(float fold, float bias, float character);

}  // namespace virela

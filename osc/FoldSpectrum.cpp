/*
 * Samples one cycle of the sine, bends it with the fold curve and projects the result onto 32
 * cosines to get each harmonic's amplitude. The sine and the cosines come from one shared table
 * set, which is only read once it has been built.
 */
#include "osc/FoldSpectrum.h"

#include <cmath>
#include <numbers>

#include "dsp/RoundToNearest.h"
#include "osc/FastSine.h"
#include "osc/FoldCurve.h"

namespace virela {

ShapeTables::ShapeTables() {
    const RoundToNearest rounding;
    for (int i = 0; i < kPoints; ++i) sineTable[i] = fastSine(static_cast<float>(i) / kPoints);
    for (int h = 0; h < kFoldHarmonics; ++h) {
        harmonicOctaves[h] = std::log2(h + 1.0);
        // The product is reduced by whole cycles before the division, so high harmonics get
        // arguments as exact as low ones.
        for (int i = 0; i < kPoints; ++i)
            cosBasis[h][i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * ((h + 1) * i % kPoints) / kPoints));
    }
}

const ShapeTables& sharedShapeTables() {
    static const ShapeTables tables;
    return tables;
}

FoldSpectrum buildSpectralWeights(float fold, float bias, float character) {
    constexpr int kPoints = ShapeTables::kPoints;
    const ShapeTables& tables = sharedShapeTables();

    ShapeTables::Cycle cycle = tables.sineTable;
    // At or below this amount the cycle stays the plain sine; above it, the division by `fold`
    // cannot meet zero.
    if (fold > kUnfolded) {
        for (int i = 0; i < kPoints; i += kLanes) {
            const Float4 dry = load(&cycle[i]);
            // The sine fold multiplies by `fold` again, so the bias shifts its argument by the
            // same 0.5 * bias at any fold amount.
            const Float4 x = dry + bias / fold;
            const Float4 folded =
                foldCharacter(x, fold, character > kNoCharacter ? character : 0.0f, [&] { return sineFold(x, fold); });
            store(&cycle[i], blend<Float4>(dry, folded * kFoldedLevel, foldWetness(fold)));
        }
    }

    FoldSpectrum weights;
    for (int h = 0; h < kFoldHarmonics; ++h) {
        Float4 sum(0.0f);
#pragma GCC unroll 8
        for (int i = 0; i < kPoints; i += kLanes) sum += load(&cycle[i]) * load(&tables.cosBasis[h][i]);
        // A cosine of amplitude 1 sums to 64 over the 128 points, and 64 * 2 / 128 gives back 1.
        weights[h] = xsimd::hadd(sum) * (2.0f / kPoints);
    }
    return weights;
}

}  // namespace virela

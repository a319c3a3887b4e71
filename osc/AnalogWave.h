#pragma once

#include <algorithm>

#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {

// A mix of the three classic waveforms. Each starts its cycle low, so that a blend of two of them never cancels the
// fundamental that both play.
struct AnalogWave {
    float triangle = 0.0f, saw = 0.0f, square = 0.0f, pulseWidth = 0.5f;

    template <FloatOrVector T>
    T naive(T phase) const {
        return triangle * (1.0f - absOf(4.0f * phase - 2.0f)) + saw * (2.0f * phase - 1.0f) +
               selectWhere(phase < T(pulseWidth), T(-square), T(square));
    }

    // Whether a phase passes a step or a corner on its way from one value to a higher one.
    auto meetsEdge(Float4 from, Float4 to) const {
        const auto passes = [&](Float4 edge) { return (from < edge) & (to >= edge); };
        return passes(0.5f) | passes(pulseWidth) | (to >= Float4(1.0f));
    }

    // The share and the sense of the sine that the wavefolder adds in step with the phase. A square's fundamental lies
    // opposite the saw's, so the sine turns over as the square takes over, and the fold treats a square exactly as it
    // would the square's mirror image.
    float foldedFundamentalGain() const { return 1.0f - 2.0f * square; }

    // Per cycle.
    float slope(float phase) const { return (phase < 0.5f ? 4.0f : -4.0f) * triangle + 2.0f * saw; }
};

// From the triangle at 0 through saw and square to a narrow pulse at 1.
inline AnalogWave analogShapeWeights(float wave) {
    const float position = 3.0f * clamp01(wave);
    if (position < 1.0f) return {.triangle = 1.0f - position, .saw = position};
    if (position < 2.0f) return {.saw = 2.0f - position, .square = position - 1.0f};
    return {.square = 1.0f, .pulseWidth = 0.5f - (position - 2.0f) * 0.4f};
}

// The polynomial corrections that band-limit the steps and corners between two samples of a naive waveform.
struct Residues {
    float before = 0.0f, after = 0.0f;

    // `at` is how far from the one sample to the next it happens.
    void addStep(float at, float size) {
        const float rest = 1.0f - at;
        before += 0.5f * size * rest * rest;
        after -= 0.5f * size * at * at;
    }

    void addCorner(float at, float slopeChange) {
        const float rest = 1.0f - at;
        before += slopeChange * (1.0f / 6.0f) * rest * rest * rest;
        after += slopeChange * (1.0f / 6.0f) * at * at * at;
    }
};

// Moves a phase through the part of a step between the fractions `from` and `to`, corrects every edge that it
// passes, and gives the new phase. An edge counts as passed by the very comparison that `naive` makes, so that
// rounding can neither lose nor double a correction.
inline float polyBlepCorrect(Residues& residues, const AnalogWave& wave, float phase, float increment, float from,
                             float to, float gain) {
    float end = phase + (to - from) * increment;
    const auto timeOf = [&](float edge) { return std::min((edge - phase) / increment + from, to); };
    const auto cornerSize = [&] { return 8.0f * wave.triangle * increment * gain; };
    const auto correctWithinCycle = [&] {
        if (phase < 0.5f && end >= 0.5f) residues.addCorner(timeOf(0.5f), -cornerSize());
        if (phase < wave.pulseWidth && end >= wave.pulseWidth)
            residues.addStep(timeOf(wave.pulseWidth), 2.0f * wave.square * gain);
    };

    correctWithinCycle();
    if (end < 1.0f) return end;

    residues.addCorner(timeOf(1.0f), cornerSize());
    residues.addStep(timeOf(1.0f), -2.0f * (wave.square + wave.saw) * gain);
    phase -= 1.0f;
    end -= 1.0f;
    correctWithinCycle();
    return end;
}

}  // namespace virela

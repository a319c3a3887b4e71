#pragma once

#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {

// The curves of both fold models. `x` is the signal with its bias added. `amount` is the fold amount: at 1 a
// full-scale signal just reaches the sine's first peak.

inline constexpr float kUnfolded = 1.001f;  // amounts up to this leave the signal alone
inline constexpr float kNoCharacter = 1e-4f;

// The folded signal and the added fundamental make up unit power.
inline constexpr float kFoldedLevel = 0.9539392f;
inline constexpr float kFundamentalLevel = 0.3f;

// The fold fades in between the amounts 1 and 1.2.
template <FloatOrVector T>
inline T foldWetness(T amount) {
    return clampTo((amount - 1.0f) * 5.0f, 0.0f, 1.0f);
}

template <FloatOrVector T>
inline T scaleFoldAmount(T fold, float foldScale) {
    return minOf((fold - 1.0f) * foldScale + 1.0f, T(8.0f));
}

inline Float4 sineFold(Float4 x, float amount) { return sinPi(x * (0.5f * amount)); }

// The mean of `sineFold` between two samples, which aliases less than its value at one of them.
inline Float4 sineAdaa(Float4 x, Float4 previous, float amount) {
    const Float4 halfSpan = maxOf(absOf(x - previous) * (0.25f * amount), Float4(1e-7f));
    return sinPi((x + previous) * (0.25f * amount)) * sinPi(halfSpan) / (kPi * halfSpan);
}

// The sine fold of a softly limited signal.
inline Float4 sergeFold(Float4 x, float amount) { return sinPi(fastTanh(x * 0.5f) * amount) * 0.936748f; }

// A triangle fold t through a diode's curve: with e = ln((1 - |t|) x 2.7182817 + 1), that is
// (1 - e (1 - ln(e + 1) / (e + 2)) - k) x 1.612524, where k makes it 0 at 0. The quotient below fits it within 4e-7.
inline Float4 lockhartFold(Float4 x, float amount) {
    const Float4 triangle = 1.0f - 4.0f * absOf(wrapCycles(x * (0.25f * amount) - 0.25f));
    const Float4 height = absOf(triangle);
    return triangle * polynomial(height, 0.796725833f, -0.701421011f, 0.0743161784f, 0.00956753535f) /
           polynomial(height, 1.0f, -1.24137456f, 0.354667555f);
}

// From the sine fold at character 0 through Serge to Lockhart at 1. `sine` is called only where it counts.
inline Float4 foldCharacter(Float4 x, float amount, float character, auto sine) {
    if (character <= 0.0f) return sine();
    const Float4 serge = sergeFold(x, amount);
    if (character < 0.5f) return blend<Float4>(sine(), serge, 2.0f * character);
    return blend<Float4>(serge, lockhartFold(x, amount), 2.0f * character - 1.0f);
}

}  // namespace virela

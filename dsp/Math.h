#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virela {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

template <typename Real>
constexpr Real clamp01(Real value) {
    return std::min(std::max(value, Real(0)), Real(1));
}

// From `a` at 0 to `b` at 1.
template <typename Real>
constexpr Real blend(Real a, Real b, Real amount) {
    return a + (b - a) * amount;
}

// The gain of a click-free switch as its position runs from 0 to 1.
inline float raisedCosine(float position) { return 0.5f - 0.5f * std::cos(kPi * position); }

// The step of a one-pole filter with the given time constant.
inline float onePoleCoefficient(float seconds, float sampleRate) {
    return 1.0f - std::exp(-1.0f / (seconds * sampleRate));
}

// a / b * c, which stays finite when b is 0.
constexpr double safeRatio(double a, double b, double c) { return a / (b == 0.0 ? 1e-12 : b) * c; }

}  // namespace virela

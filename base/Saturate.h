#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>

namespace virela {

// Truncates toward zero like a cast, but stops at the integer's limits and turns NaN into 0.
template <std::integral Int, std::floating_point Real>
constexpr Int saturateCast(Real value) {
    using Limits = std::numeric_limits<Int>;
    if (value >= static_cast<Real>(Limits::max())) return Limits::max();
    if (value > static_cast<Real>(Limits::min())) return static_cast<Int>(value);
    return value <= static_cast<Real>(Limits::min()) ? Limits::min() : Int{0};
}

// Rounds halves away from zero, with the same guarantees and without a library call.
template <std::integral Int = int, std::floating_point Real>
constexpr Int saturateRound(Real value) {
    constexpr double kJustUnderHalf = 0.49999999999999994;  // adding a full half would round this very value up
    return saturateCast<Int>(static_cast<double>(value) + (value < 0 ? -kJustUnderHalf : kJustUnderHalf));
}

// The nearest of the choices 0..last, for a parameter that selects one.
template <typename Choice, std::floating_point Real>
constexpr Choice nearestChoice(Real value, Choice last) {
    return static_cast<Choice>(std::clamp(saturateCast<int>(value + Real(0.5)), 0, static_cast<int>(last)));
}

template <std::floating_point Real>
Real finiteOr(Real value, Real fallback) {
    return std::isfinite(value) ? value : fallback;
}

inline bool isWholeNumberIn(double value, double low, double high) {
    return value >= low && value <= high && value == std::floor(value);
}

// Division that rounds down, and its remainder, which is never negative. The divisor is positive.
template <std::signed_integral Int>
constexpr Int floorDiv(Int value, Int divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

template <std::signed_integral Int>
constexpr Int floorMod(Int value, Int divisor) {
    const Int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

}  // namespace virela

#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <xsimd/xsimd.hpp>

#include "dsp/Block64.h"

namespace virela {

// Four lanes of SSE2, and the few helpers that let one piece of code serve both a float and a vector of them.

using Float4 = xsimd::batch<float, xsimd::sse2>;
using Int4 = xsimd::batch<std::int32_t, xsimd::sse2>;
inline constexpr int kLanes = 4;

template <typename T>
concept FloatOrVector = std::same_as<T, float> || std::same_as<T, Float4>;

template <FloatOrVector T = Float4>
inline T load(const float* from) {
    if constexpr (std::same_as<T, float>)
        return *from;
    else
        return Float4::load_unaligned(from);
}

inline void store(float* to, float value) { *to = value; }
inline void store(float* to, Float4 value) { value.store_unaligned(to); }

inline float firstLane(Float4 value) { return _mm_cvtss_f32(value); }

// One lane's value in all four.
template <int Lane>
inline Float4 spreadLane(Float4 value) {
    return _mm_shuffle_ps(value, value, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Moves each value up by some lanes, and fills in zeros from below.
template <int Count>
inline Float4 shiftLanesUp(Float4 value) {
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(value), Count * sizeof(float)));
}

// The sample numbers from `first` on.
inline Float4 laneIndexes(int first) { return Float4{0.0f, 1.0f, 2.0f, 3.0f} + static_cast<float>(first); }

// Where `a` is NaN these give `b`, so `clampTo` always lands within its limits.
inline float minOf(float a, float b) { return a < b ? a : b; }
inline float maxOf(float a, float b) { return a > b ? a : b; }
inline Float4 minOf(Float4 a, Float4 b) { return _mm_min_ps(a, b); }
inline Float4 maxOf(Float4 a, Float4 b) { return _mm_max_ps(a, b); }

inline float highestLane(Float4 value) {
    return firstLane(maxOf(maxOf(value, spreadLane<1>(value)), maxOf(spreadLane<2>(value), spreadLane<3>(value))));
}

template <FloatOrVector T>
inline T clampTo(T value, float low, float high) {
    return minOf(maxOf(value, T(low)), T(high));
}

inline float absOf(float value) { return std::abs(value); }
inline Float4 absOf(Float4 value) { return xsimd::abs(value); }
inline float sqrtOf(float value) { return firstLane(xsimd::sqrt(Float4(value))); }
inline Float4 sqrtOf(Float4 value) { return xsimd::sqrt(value); }

inline float selectWhere(bool condition, float yes, float no) { return condition ? yes : no; }
inline Float4 selectWhere(Float4::batch_bool_type condition, Float4 yes, Float4 no) {
    return xsimd::select(condition, yes, no);
}

// Calls `step.operator()<T>(i)` over `count` samples: in vectors as far as they reach, then one by one.
template <typename Step>
inline void forEachVector(int count, Step step) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) step.template operator()<Float4>(i);
    for (; i < count; ++i) step.template operator()<float>(i);
}

// The block of a function's values, sample by sample. The function takes one `Float4` for each input.
template <typename Function, std::same_as<Block64>... Blocks>
inline Block64 mapBlock(Function function, const Blocks&... inputs) {
    Block64 out;
    for (int i = 0; i < kBlockSize; i += kLanes) store(&out[i], Float4(function(load(&inputs[i])...)));
    return out;
}

}  // namespace virela

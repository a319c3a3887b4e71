#pragma once

#include "dsp/Float4.h"

namespace virela {

// Library functions are too slow to call for every sample. These minimax approximations have no branches and take a
// `Float4` or a float. Unless a comment says otherwise they are good to a few units in the last place.

// c0 + c1 x + c2 x^2 + ...
template <FloatOrVector T, std::same_as<float>... Rest>
inline T polynomial(T x, float c0, Rest... rest) {
    if constexpr (sizeof...(rest) == 0)
        return T(c0);
    else
        return polynomial(x, rest...) * x + c0;
}

// Adding this to a number below 2^22 rounds it, and leaves the integer in the low bits of the sum.
inline constexpr float kRoundingBias = 0x1.8p23f;

// A phase in cycles, below 2^22, brought into -0.5..0.5.
template <FloatOrVector T>
inline T wrapCycles(T phase) {
    return phase - ((phase + kRoundingBias) - kRoundingBias);
}

// 2^x, exact at whole numbers. The argument is held within -125..126, so the result is always a normal number.
inline Float4 fastExp2(Float4 x) {
    x = clampTo(x, -125.0f, 126.0f);
    const Float4 biased = x + kRoundingBias;
    const Float4 mantissa = polynomial(x - (biased - kRoundingBias), 1.0f, 0.693146978f, 0.24022242f, 0.0555073378f,
                                       0.00967151777f, 0.00132647322f);
    const Int4 exponent = xsimd::bitwise_cast<Int4>(biased) << 23;
    return xsimd::bitwise_cast<Float4>(xsimd::bitwise_cast<Int4>(mantissa) + exponent);
}

// For positive x, and exact at powers of two. Zero gives -127.
inline Float4 fastLog2(Float4 x) {
    constexpr std::int32_t kBitsOfSqrtHalf = 0x3F3504F3;
    const Int4 bits = xsimd::bitwise_cast<Int4>(x);
    const Int4 exponent = (bits - kBitsOfSqrtHalf) >> 23;
    const Float4 mantissa = xsimd::bitwise_cast<Float4>(bits - (exponent << 23));
    const Float4 s = (mantissa - 1.0f) / (mantissa + 1.0f);
    return xsimd::to_float(exponent) + s * polynomial(s * s, 2.88539042f, 0.961588293f, 0.595784567f);
}

// A base of 0 or less gives 0. The error grows with the result's distance from 1, to 1e-5 at the ends of the range.
inline Float4 fastPow(Float4 base, Float4 exponent) {
    return xsimd::select(base > Float4(0.0f), fastExp2(fastLog2(base) * exponent), Float4(0.0f));
}

// sin(pi x), for x below 2^22.
inline Float4 sinPi(Float4 x) {
    const Float4 biased = x + kRoundingBias;
    const Float4 r = x - (biased - kRoundingBias);
    const Float4 signOfHalfTurn = xsimd::bitwise_cast<Float4>(xsimd::bitwise_cast<Int4>(biased) << 31);
    return (r * polynomial(r * r, 3.14159264f, -5.16770969f, 2.55006975f, -0.598242238f, 0.0775605476f)) ^
           signOfHalfTurn;
}

inline Float4 cosPi(Float4 x) { return sinPi(x + 0.5f); }

inline float fastExp2(float x) { return firstLane(fastExp2(Float4(x))); }
inline float fastLog2(float x) { return firstLane(fastLog2(Float4(x))); }
inline float fastPow(float base, float exponent) { return firstLane(fastPow(Float4(base), Float4(exponent))); }
inline float sinPi(float x) { return firstLane(sinPi(Float4(x))); }
inline float cosPi(float x) { return firstLane(cosPi(Float4(x))); }

template <FloatOrVector T>
inline T fastExp(T x) {
    return fastExp2(x * 1.44269504f);
}

// tan(pi x), for x strictly between -0.5 and 0.5.
template <FloatOrVector T>
inline T tanPi(T x) {
    return x * polynomial(x * x, 0.785398134f, -0.557730682f, -0.134939375f, -0.0508322197f, -0.0301318523f) /
           ((0.5f - x) * (0.5f + x));
}

// Good to 2e-6. Its slope at 0 is exactly 1, so a filter state that passes through it does not leak. Filter loops
// wait for its result, so both polynomials are split into halves that the processor works out side by side.
template <FloatOrVector T>
inline T fastTanh(T x) {
    x = clampTo(x, -7.0f, 7.0f);
    const T square = x * x, fourth = square * square;
    return (x * polynomial(square, 1.0f, 0.123620183f) +
            (x * fourth) * polynomial(square, 0.00232688937f, 4.14035655e-6f)) /
           (polynomial(square, 1.0f, 0.456952073f) + fourth * polynomial(square, 0.0213146813f, 0.000147492419f));
}

// 0.5 - 0.5 cos(pi x) for a position in 0..1, exact at both ends.
template <FloatOrVector T>
inline T fastRaisedCosine(T position) {
    return clampTo(0.5f + 0.5f * sinPi(position - 0.5f), 0.0f, 1.0f);
}

}  // namespace virela

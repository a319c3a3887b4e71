#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/Random.h"

namespace virela {

// A random value whose standard deviation is a quarter of the bound.
inline float driftDraw(Xorshift32& generator, float bound) {
    constexpr float kSqrt6 = 2.4494896f;
    const float first = generator.nextBipolar();
    return bound * 0.25f * kSqrt6 * (first + generator.nextBipolar()) * 0.5f;
}

// One step of a bounded random walk. The nearer the pole is to 1, the slower it moves; its spread stays the same.
inline void driftWalk(float& value, Xorshift32& generator, float pole, float bound) {
    value = std::clamp(pole * value + std::sqrt(1.0f - pole * pole) * driftDraw(generator, bound), -bound, bound);
}

}  // namespace virela

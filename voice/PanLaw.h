#pragma once

#include "dsp/VectorMath.h"

namespace virela {

template <FloatOrVector T>
struct PanGains {
    T left, right;
};

// Both gains equal the level in the centre. Toward the sides, at -1 and 1, the law gives up some of the 3 dB that
// constant power would add.
template <FloatOrVector T>
inline PanGains<T> panGains(T position, float level) {
    const T cosine = cosPi(0.25f * position), sine = sinPi(0.25f * position);
    const T gain = level * (1.0f - 0.1586f * absOf(position));
    return {(cosine - sine) * gain, (sine + cosine) * gain};
}

}  // namespace virela

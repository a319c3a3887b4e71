#pragma once

#include <cmath>

#include "dsp/VectorMath.h"

namespace virela {

struct PanGains {
    float left, right;
};

// Both gains equal the level in the centre. Toward the sides, at -1 and 1, the law gives up some of the 3 dB that
// constant power would add.
inline PanGains panGains(float position, float level) {
    const float cosine = cosPi(0.25f * position), sine = sinPi(0.25f * position);
    const float gain = level * (1.0f - 0.1586f * std::abs(position));
    return {(cosine - sine) * gain, (sine + cosine) * gain};
}

}  // namespace virela

#pragma once

#include "dsp/VectorMath.h"

namespace virela {

// The oscillators' sinusoid of a phase in cycles: -(80 cos(2 pi x) + cos(6 pi x)) / 81. The third harmonic is
// deliberate and part of the sound.
template <FloatOrVector T>
inline T fastSine(T phase) {
    const T triangle = absOf(wrapCycles(phase)) * 4.0f - 1.0f;
    const T sine =
        triangle * polynomial(triangle * triangle, 1.5707961f, -0.6459614f, 0.07968168f, -0.004663794f, 0.0001473497f);
    return (sine * sine * 4.0f + 77.0f) * sine * 0.012345679f;
}

}  // namespace virela

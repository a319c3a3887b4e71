#include "voice/path/Hiss.h"

#include <algorithm>
#include <cstdint>

#include "dsp/Math.h"

namespace virela {

void Hiss::add(int voiceIndex, float key, float velocity, Block64& signal) {
    generator_.seedIfUnused(0x9E37u - static_cast<std::uint32_t>(std::max(voiceIndex, 0)) * 0x7A143589u);
    const float level = (1.0f - 0.75f * clamp01((key - 36.0f) / 60.0f)) * velocity * 0.0025f * 0.063f;

    Hiss state = *this;
    for (float& sample : signal) {
        const float white = state.generator_.nextBipolar();
        state.slow_ = 0.99765f * state.slow_ + 0.0990460f * white;
        state.middle_ = 0.963f * state.middle_ + 0.2965164f * white;
        state.fast_ = 0.57f * state.fast_ + 1.0526913f * white;
        sample += (state.slow_ + state.middle_ + state.fast_ + 0.1848f * white) * level;
    }
    *this = state;
}

}  // namespace virela

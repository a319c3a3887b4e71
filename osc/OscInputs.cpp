/*
 * Hands out a voice's two generators, seeded by voice index so that voices differ; for the noise a
 * tail counts as voice 0.
 */
#include "osc/OscInputs.h"

#include <algorithm>
#include <cstdint>

namespace virela {

Xorshift32& OscGenerators::noise(const BlockTiming& timing) {
    noise_.seedIfUnused(11872634u - static_cast<std::uint32_t>(std::max(timing.voiceIndex, 0)) * 1403630843u);
    return noise_;
}

Xorshift32& OscGenerators::startPhase(const BlockTiming& timing) {
    startPhase_.seedIfUnused(42405u - static_cast<std::uint32_t>(timing.voiceIndex) * 1640531535u);
    return startPhase_;
}

}  // namespace virela

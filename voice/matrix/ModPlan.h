#pragma once

#include <array>
#include <cstdint>

#include "base/EnumArray.h"
#include "voice/BlockInputs.h"
#include "voice/VoiceParams.h"

namespace virela {

// Behind the slots stands one more, which leads velocity to the fold.
inline constexpr int kVelocityFoldSlot = kModSlotCount;
inline constexpr int kVoiceSlotCount = kModSlotCount + 1;

// What modulation asks of a voice in this block. All voices without a kit pad share one plan.
struct ModPlan {
    ModPlan(const BlockInputs& inputs, const VoiceParams& params);

    ModRoutes routes;

    // The routes that the voice has to evaluate itself, with the offsets left to it. The others are unconnected.
    std::array<ModRoute, kVoiceSlotCount> live{};
    std::uint32_t liveSlots = 0;

    EnumArray<Section, SectionSource> sectionSources;
    int gateEnvelope = 0;  // the envelope that opens the low-pass gate
    std::array<bool, kEnvelopeCount> needsEnvelope{};
};

// Whether the morph side and the LFO switches let a route through.
bool sideAllows(const BlockInputs& inputs, const ModRoute& route);

}  // namespace virela

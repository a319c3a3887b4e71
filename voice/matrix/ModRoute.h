#pragma once

#include <array>
#include <optional>

#include "model/Modulation.h"
#include "voice/VoiceParams.h"

namespace virela {

// One slot of the modulation matrix, read from its parameters.
struct ModRoute {
    ModSource source = ModSource::None;
    ModTarget target = ModTarget::None;
    ModSide side = ModSide::Both;
    float amount = 0.0f;  // -1..1
    float offset = 0.0f;  // -1..1

    bool isConnected() const { return source != ModSource::None && target != ModTarget::None; }
    bool playsOnSide(bool sideB) const { return side != (sideB ? ModSide::OnlyA : ModSide::OnlyB); }
};

using ModRoutes = std::array<ModRoute, kModSlotCount>;

ModRoutes readModRoutes(const VoiceParams& params);

// Looks at the wiring alone, whatever the morph side and whether or not an LFO is enabled.
bool isSourceRouted(const ModRoutes& routes, ModSource source);

constexpr bool isSlotAmountTarget(ModTarget target) {
    return target >= ModTarget::Slot1Amount && target < ModTarget::LpgTone;
}

// The slot whose amount such a target modulates.
constexpr int slotOfAmountTarget(ModTarget target) { return indexOf(target) - indexOf(ModTarget::Slot1Amount); }

// Envelope stages take their modulation once, as a note starts.
constexpr bool isEnvelopeStageTarget(ModTarget target) {
    return (target >= ModTarget::Env1Decay && target <= ModTarget::Env3Decay) ||
           (target >= ModTarget::Env1Attack && target <= ModTarget::Env3Release);
}

constexpr std::optional<int> envelopeOfSource(ModSource source) {
    if (source == ModSource::Env1) return 0;
    if (source == ModSource::Env2) return 1;
    if (source == ModSource::Env3) return 2;
    return std::nullopt;
}

struct LaneStep {
    int lane, step;
};

constexpr bool isStepSource(ModSource source) { return source >= ModSource::Motion1Step1; }

constexpr LaneStep laneStepOfSource(ModSource source) {
    const int number = indexOf(source) - indexOf(ModSource::Motion1Step1);
    return {number / kMaxLaneSteps, number % kMaxLaneSteps};
}

struct ModRange {
    float low = 0.0f, high = 0.0f;
};

// The values that a source can reach through an amount and an offset.
ModRange modRange(ModSource source, float amount, float offset);

}  // namespace virela

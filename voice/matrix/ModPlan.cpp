/*
 * Works out what a voice has to compute in a block: the routes it evaluates itself and the
 * envelopes it must run. It filters the full route list by take-over, target and morph side into
 * `live`, and adds a velocity route to the fold behind the ordinary slots. The envelope needs are
 * read from the unfiltered list, so a route held back by the morph side still keeps its envelope
 * running.
 */
#include "voice/matrix/ModPlan.h"

#include <algorithm>

#include "voice/pitch/PitchOffset.h"
#include "voice/stage/Sections.h"

namespace virela {
namespace {

// Ratio steps are the engine's, envelope stages are served once as the note starts, and the modulator sounds too late
// to move another slot.
bool isEvaluatedPerBlock(const ModRoute& route, const SlotTakeOver& takeOver) {
    if (route.source == ModSource::Modulator && isSlotAmountTarget(route.target)) return false;
    return route.isConnected() && !takeOver.globalLfo && !takeOver.motion2Cable &&
           route.target != ModTarget::RatioSteps && !isEnvelopeStageTarget(route.target);
}

bool voiceNeedsEnv3(const VoiceParams& params, const ModRoutes& routes) {
    constexpr std::uint64_t kEnv3Targets = bitOf(ModTarget::PitchRest) | bitOf(ModTarget::PitchDepth) |
                                           bitOf(ModTarget::Env3Attack) | bitOf(ModTarget::Env3Decay) |
                                           bitOf(ModTarget::Env3Sustain) | bitOf(ModTarget::Env3Release);
    const auto targetsEnv3 = [](const ModRoute& route) {
        return route.isConnected() && (bitOf(route.target) & kEnv3Targets) != 0;
    };
    // Modulating only this envelope's stages, or the pitch targets in the mask, is enough to
    // require it, even if no route uses it as a source.
    return hasPitchEnvelope(params) || isSourceRouted(routes, ModSource::Env3) ||
           std::ranges::any_of(routes, targetsEnv3);
}

}  // namespace

bool sideAllows(const BlockInputs& inputs, const ModRoute& route) {
    if (route.source == ModSource::Lfo1 && !inputs.modulation.lfos[0].enabled) return false;
    if (route.source == ModSource::Lfo2 && !inputs.modulation.lfos[1].enabled) return false;
    return route.playsOnSide(inputs.morph.sideB);
}

ModPlan::ModPlan(const BlockInputs& inputs, const VoiceParams& params)
    : routes(params.hasPad() ? readModRoutes(params) : inputs.modulation.routes) {
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const SlotTakeOver& takeOver = inputs.modulation.takeOver[slot];
        if (!isEvaluatedPerBlock(routes[slot], takeOver) || !sideAllows(inputs, routes[slot])) continue;
        live[slot] = routes[slot];
        // Only the live copy loses its offset; `routes` keeps the original.
        if (takeOver.offsetOnly) live[slot].offset = 0.0f;
        liveSlots |= 1u << slot;
    }
    if (const float amount = params.voiceParamValue(kParamVelFold); amount != 0.0f) {
        // This route skips the filter above, so neither the morph side nor a take-over can hold it
        // back.
        live[kVelocityFoldSlot] = {.source = ModSource::Velocity, .target = ModTarget::Fold, .amount = amount};
        liveSlots |= 1u << kVelocityFoldSlot;
    }

    for (const Section section : kAll<Section>)
        sectionSources[section] = params.choice(kSections[section].laneSource, SectionSource::Env2);
    const bool laneFollowsEnv2 = std::ranges::find(sectionSources, SectionSource::Env2) != sectionSources.end();

    needsEnvelope = {true, laneFollowsEnv2 || isSourceRouted(routes, ModSource::Env2), voiceNeedsEnv3(params, routes)};
    gateEnvelope = nearestChoice((*inputs.applied)[kParamLpgSource], kEnvelopeCount - 1);
    // This has to follow the assignment of the whole array, which would otherwise erase the gate's
    // request.
    needsEnvelope[gateEnvelope] = true;
}

}  // namespace virela

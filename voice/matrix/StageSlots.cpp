/*
 * Works out, once as a note starts, how far the modulation slots shift the stages of the
 * envelopes. A first pass over the routes gathers what slots add to the amounts of other slots; it
 * has to finish before the second pass applies those amounts to the slots that lead to envelope
 * stages. The display gets each slot's own share, before the totals are limited.
 */
#include "voice/matrix/StageSlots.h"

#include <algorithm>

#include "voice/matrix/ModPlan.h"
#include "voice/matrix/ModTargets.h"

namespace virela {
namespace {

// The targets of a stage come in runs of three, one for each envelope.
float& modOfTarget(StageMods& mods, ModTarget target) {
    // The tests below go from the highest run down and rely on the enum order decay, attack,
    // sustain, release. The distance from a run's first target is the envelope's index, so the
    // target after Env1Sustain reaches mods[1].sustain.
    const auto envelope = [&](ModTarget first) -> EnvelopeStageMods& { return mods[indexOf(target) - indexOf(first)]; };
    if (target >= ModTarget::Env1Release) return envelope(ModTarget::Env1Release).release;
    if (target >= ModTarget::Env1Sustain) return envelope(ModTarget::Env1Sustain).sustain;
    if (target >= ModTarget::Env1Attack) return envelope(ModTarget::Env1Attack).attack;
    return envelope(ModTarget::Env1Decay).decay;
}

}  // namespace

StageMods sampleModSlotsAtTrigger(const VoiceBlockContext& context, const ModRoutes& routes, const ModSources& sources,
                                  VoiceModDisplay& display) {
    const auto plays = [&](const ModRoute& route) { return route.isConnected() && sideAllows(context.inputs, route); };

    std::array<float, kModSlotCount> amountMods{};
    for (const ModRoute& route : routes) {
        if (!isSlotAmountTarget(route.target) || !plays(route)) continue;
        amountMods[slotOfAmountTarget(route.target)] +=
            sources.heldValue(context, route.source).value_or(0.0f) * route.amount;
    }

    StageMods mods{};
    display.stageSlots = {};
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const ModRoute& route = routes[slot];
        if (!isEnvelopeStageTarget(route.target) || !plays(route)) continue;
        const float amount = std::clamp(route.amount + amountMods[slot], -1.0f, 1.0f);
        // An empty value adds nothing, and the display then shows the slot as inactive.
        const std::optional<float> held = sources.heldValue(context, route.source);
        const float value = held.value_or(0.0f) * amount;
        modOfTarget(mods, route.target) += value;
        display.stageSlots[slot] = {value, modRange(route.source, amount, 0.0f),
                                    held && amount != 0.0f && isModSourceActive(context.inputs, route.source)};
    }

    // Limiting the finished sums keeps the order of the slots irrelevant: 3 + 3 - 3 gives 3, where
    // limiting at each step would give 1.
    for (EnvelopeStageMods& envelope : mods)
        for (float* mod : {&envelope.attack, &envelope.decay, &envelope.sustain, &envelope.release})
            *mod = std::clamp(*mod, -kMaxModulation, kMaxModulation);
    return mods;
}

}  // namespace virela

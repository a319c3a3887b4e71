/*
 * Sorts the slots of the modulation matrix into what is applied once for all voices and what is
 * left to each voice. Every call starts from cleared `takeOver` and `cables`, and a section slot
 * whose amount is itself modulated is not claimed here. The current values of shared LFOs are read
 * on the way, so the LFOs must have run for this block. Lane cables are only collected, because
 * the lane's output is applied to them in a later step.
 */
#include "engine/control/EngineRouting.h"

#include <bitset>

#include "engine/control/GlobalValues.h"

namespace virela {
namespace {

// The modulator runs at audio rate inside each voice, so not even its offset is the engine's.
constexpr bool isControlSource(ModSource source) { return source != ModSource::None && source != ModSource::Modulator; }

std::bitset<kModSlotCount> amountModulatedSlots(const ModRoutes& routes) {
    std::bitset<kModSlotCount> slots;
    // The side is not checked, so a route marks its target slot even while it does not play on the
    // current side.
    for (const ModRoute& route : routes)
        if (isControlSource(route.source) && isSlotAmountTarget(route.target))
            slots[slotOfAmountTarget(route.target)] = true;
    return slots;
}

const LfoInputs* sharedLfoOf(ModSource source, const ModulationInputs& modulation) {
    if (source != ModSource::Lfo1 && source != ModSource::Lfo2) return nullptr;
    const LfoInputs& lfo = modulation.lfos[source == ModSource::Lfo1 ? 0 : 1];
    return lfo.voiceMode == VoiceRunMode::Shared ? &lfo : nullptr;
}

LaneCable* cableOf(ModSource source, Section section, ModulationInputs& modulation) {
    if (source != ModSource::Motion2) return nullptr;
    const auto found = std::ranges::find(kLaneCableSections, section);
    return found == kLaneCableSections.end() ? nullptr : &modulation.cables[found - kLaneCableSections.begin()];
}

void classifySectionSlot(int slot, Section section, bool live, ModulationInputs& modulation, EngineRouting& routing) {
    const ModRoute& route = modulation.routes[slot];
    SlotTakeOver& takeOver = modulation.takeOver[slot];
    SlotEngineDisplay& display = routing.slots[slot];
    std::optional<float>& sum = routing.globalMod[section];

    if (LaneCable* cable = cableOf(route.source, section, modulation)) {
        // In all three branches the claim comes before the test of `live`, so it does not depend
        // on the side being played.
        takeOver.motion2Cable = true;
        takeOver.motion2Live = live;
        // Slots from the lane into the same section add up in one cable: amounts of 0.3 and 0.2
        // become 0.5.
        if (live) *cable = {true, cable->amount + route.amount, cable->offset + route.offset};
    } else if (const LfoInputs* lfo = sharedLfoOf(route.source, modulation)) {
        takeOver.globalLfo = true;
        if (!live || !lfo->enabled) return;
        display.wholeApplied = true;
        // The LFO's 0 to 1 is turned into -1 to 1 first. With `now` at 0.75, an amount of 0.5 and
        // an offset of 0.1, the slot adds 0.35.
        display.value = route.amount * (2.0f * lfo->now - 1.0f) + route.offset;
        sum = sum.value_or(0.0f) + display.value;
    } else {
        // Only the constant offset is summed here; the moving part of the source is not.
        takeOver.offsetOnly = true;
        if (!live) return;
        display.offsetApplied = true;
        sum = sum.value_or(0.0f) + route.offset;
    }
}

}  // namespace

EngineRouting classifySlots(ModulationInputs& modulation, bool sideB) {
    EngineRouting routing;
    modulation.takeOver = {};
    modulation.cables = {};
    const std::bitset<kModSlotCount> amountModulated = amountModulatedSlots(modulation.routes);

    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const ModRoute& route = modulation.routes[slot];
        if (!isControlSource(route.source)) continue;
        const bool live = route.playsOnSide(sideB);
        if (route.target == ModTarget::RatioSteps && route.source == ModSource::Motion1 && live) {
            routing.slots[slot].ratioSteps = true;
            routing.ratioStepsAmount += route.amount;
        } else if (const std::optional<Section> section = sectionOf(route.target); section && !amountModulated[slot]) {
            classifySectionSlot(slot, *section, live, modulation, routing);
        }
    }
    return routing;
}

}  // namespace virela

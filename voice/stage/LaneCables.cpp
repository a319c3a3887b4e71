/*
 * Turns the lane's current output into modulation of FM, the fold and both cutoffs. For each cable
 * the goal is limited to what the parameter can reach, smoothed from the value kept since the last
 * block, and summed into the section's matrix target. Cutoffs are smoothed as frequency factors
 * and converted back to fractions of the span, the unit the targets carry. A separate function
 * reports the same lane to the modulation display.
 */
#include "voice/stage/LaneCables.h"

#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Smoother.h"
#include "voice/stage/Sections.h"

namespace virela {
namespace {

struct CableSpec {
    Section section;
    float low, high;  // how far the cable may take the parameter
};

// In the order of `LaneTarget`. A cable can take FM well past the end of its knob.
constexpr std::array<CableSpec, kLaneCableCount> kCables{{{Section::Fm, 0.0f, 1.0f},
                                                          {Section::Fold, 1.0f, 8.0f},
                                                          {Section::CutoffA, 20.0f, 20000.0f},
                                                          {Section::CutoffB, 20.0f, 20000.0f}}};

// Keeps the goal where the parameter can follow, so that the smoothing spends no time outside its range.
float reachableGoal(const CableSpec& cable, float modulation, float base) {
    const SectionSpec& section = kSections[cable.section];
    if (!section.inOctaves) {
        // With the fold at 3, limits of 1 and 8 and a span of 7, the goal stays between -2/7 and
        // 5/7. Including 0 in the bounds keeps an idle cable at 0 even when the base lies outside
        // the limits.
        return std::clamp(modulation, std::min((cable.low - base) / section.span, 0.0f),
                          std::max((cable.high - base) / section.span, 0.0f));
    }
    base = std::max(base, 0.001f);
    const float factor = std::exp2(modulation * section.span);
    // At a base of 1000 Hz the factor stays between 0.02 and 20. Less one, no modulation is 0, as
    // for the linear sections.
    return std::clamp(factor, std::min(cable.low / base, 1.0f), std::max(cable.high / base, 1.0f)) - 1.0f;
}

}  // namespace

void LaneCables::render(const VoiceBlockContext& context, const VoiceLane& lane, const VoiceControls& controls,
                        ModTargets& targets) {
    for (int k = 0; k < kLaneCableCount; ++k) {
        const LaneCable& cable = context.inputs.modulation.cables[k];
        const bool plays = cable.on && lane.isActive();
        const float modulation = plays ? static_cast<float>(cable.amount * lane.now().output + cable.offset) : 0.0f;
        // A cable that has been switched off still runs until its smoothed value is back at zero.
        if (modulation == 0.0f && smoothed_[k] == 0.0f) continue;

        const SectionSpec& section = kSections[kCables[k].section];
        const float goal = reachableGoal(kCables[k], modulation, controls[section.control][kBlockSize / 2]);
        Smoother smoother{context.note.restart ? goal : smoothed_[k],
                          section.inOctaves ? context.rates.cutoffCable : context.rates.cable};
        Block64 values;
        smoother.process(values, goal);
        // The exponential approach would linger at tiny values, so it is set to exactly 0, which
        // the test above needs to skip the cable.
        smoothed_[k] = goal == 0.0f && std::abs(smoother.value) < 1e-7f ? 0.0f : smoother.value;

        if (section.inOctaves) {
            // A factor of 2 is one octave, or about 0.1 of the cutoff's span. The logarithm is
            // defined because the limited factors are above 0, and smoothing between them stays
            // there.
            values += 1.0f;
            log2Block(values);
            values *= 1.0f / section.span;
        }
        targets.sum(section.target) += values;
    }
}

void showLaneCables(const ModulationInputs& shared, const VoiceLane& lane, VoiceModDisplay& display) {
    if (!lane.isActive()) return;
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        // Slots the lane does not drive keep what the display already holds. The others show one
        // value for start and end, since the lane is read once per block.
        if (!shared.takeOver[slot].motion2Live) continue;
        const ModRoute& route = shared.routes[slot];
        const float value = route.amount * lane.now().output + route.offset;
        display.slots[slot] = {.start = value,
                               .end = value,
                               .range = modRange(route.source, route.amount, route.offset),
                               .amount = route.amount,
                               .offset = route.offset,
                               .active = route.amount != 0.0f};
    }
}

}  // namespace virela

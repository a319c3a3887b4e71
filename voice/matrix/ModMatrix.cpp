/*
 * Turns the planned routes into one block of modulation per target. Each evaluation first settles
 * which route each slot carries, then smooths its amount and offset and adds source times amount
 * to the target's sum, and finally limits the sums and stores their end state. That stored state
 * is what replay() needs to carry a tail on without evaluating any slot, so it reflects the last
 * evaluation only.
 */
#include "voice/matrix/ModMatrix.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Smoother.h"

namespace virela {
namespace {

// Subtracting two single bits sets every bit from the lower one up to just below the higher: 32 -
// 4 = 28, which is bits 2, 3 and 4. The range matches isSlotAmountTarget().
constexpr std::uint64_t kSlotAmountTargets = bitOf(ModTarget::LpgTone) - bitOf(ModTarget::Slot1Amount);

// Renders one of a slot's settings on its way to a goal. One that fades out ends at exactly 0.
void approach(float& state, float goal, float coefficient, Block64& out) {
    Smoother smoother{state, coefficient};
    smoother.process(out, goal);
    // Slot::isSilent() compares with exactly 0. Without this snap a fading slot could hold a tiny
    // remainder and keep its old route.
    state = goal == 0.0f && std::abs(smoother.value) < 1e-6f ? 0.0f : smoother.value;
}

ModSlotDisplay displayOf(const BlockInputs& inputs, ModSource source, const Block64& values, float amount,
                         float offset) {
    return {.start = values.first() * amount + offset,
            .end = values.last() * amount + offset,
            .range = modRange(source, amount, offset),
            .amount = amount,
            .offset = offset,
            .active = amount != 0.0f && isModSourceActive(inputs, source),
            .fromModulator = source == ModSource::Modulator};
}

}  // namespace

struct ModMatrix::Pass {
    const VoiceBlockContext& context;
    const ModPlan& plan;
    const Sources& sources;
    ModTargets& targets;
    VoiceModDisplay& display;
    // Scratch for one slot at a time. The source values may lie in `ramp` and are read again for
    // the display after `settings` has been overwritten, so these blocks can't be merged.
    Block64 amounts{}, settings{}, ramp{};
};

void ModMatrix::evaluateModMatrix(const VoiceBlockContext& context, const ModPlan& plan, const Sources& sources,
                                  ModTargets& targets, VoiceModDisplay& display) {
    latchRoutes(plan, context.note.restart);
    // The slots add to the envelope shares, so last block's shares have to be cleared first, while
    // frozenTargets_ still names them.
    forEachBit(frozenTargets_, [&](int target) { frozen_[target] = {}; });

    // The slots that modulate other slots go first, and are not themselves modulated.
    if (latchedSlots_ != 0) {
        Pass pass{context, plan, sources, targets, display};
        forEachBit(latchedSlots_, [&](int slot) {
            if (isSlotAmountTarget(slots_[slot].target)) evaluateModSlot(pass, slot, nullptr);
        });
        forEachBit(latchedSlots_, [&](int slot) {
            if (isSlotAmountTarget(slots_[slot].target)) return;
            const auto amountTarget = static_cast<ModTarget>(indexOf(ModTarget::Slot1Amount) + slot);
            // The velocity-to-fold slot has no amount target of its own, hence the null.
            evaluateModSlot(pass, slot, slot < kModSlotCount ? targets.find(amountTarget) : nullptr);
        });
        targets.drop(kSlotAmountTargets);
    }
    freeze(sources.blocks.envelopes, targets);
}

// A slot takes up its route once the last one has faded. A voice that was silent has nothing to fade, and must not
// open its note with a route that was removed while it slept.
void ModMatrix::latchRoutes(const ModPlan& plan, bool restart) {
    // Slots latched earlier stay candidates even when the plan has dropped them, since they still
    // have to fade out.
    const std::uint32_t candidates = plan.liveSlots | latchedSlots_;
    latchedSlots_ = 0;
    envelopeDriven_ = 0;
    forEachBit(candidates, [&](int index) {
        Slot& slot = slots_[index];
        const ModRoute& route = plan.live[index];
        // On a restart the slot takes its full amount and offset at once. In the next branch both
        // start at 0 and fade in.
        if (restart)
            slot = {route.source, route.target, route.amount, 0.0f, route.offset};
        else if (slot.isSilent())
            slot = {route.source, route.target};
        // A removed route ends here: once silent, the slot takes up the empty route and leaves the
        // latched set.
        if (slot.source == ModSource::None) return;
        latchedSlots_ |= 1u << index;
        if (envelopeOfSource(slot.source)) envelopeDriven_ |= bitOf(slot.target);
    });
}

void ModMatrix::evaluateModSlot(Pass& pass, int index, const Block64* amountModulation) {
    Slot& slot = slots_[index];
    // While the slot still holds another route than the plan's, its goals are all 0, so it fades
    // until latchRoutes() can replace it.
    const bool active = slot.carries(pass.plan.live[index]);
    const ModRoute goal = active ? pass.plan.live[index] : ModRoute{};
    const float depthGoal = active && amountModulation ? 1.0f : 0.0f;
    if (!amountModulation || pass.context.note.restart) slot.depth = depthGoal;
    // A slot with amount 0 can still sound through another slot's modulation, so the depth goal
    // has to be 0 too before it is skipped.
    if (slot.isSilent() && goal.amount == 0.0f && goal.offset == 0.0f && depthGoal == 0.0f) return;

    const float coefficient = pass.context.rates.matrix;
    Block64& amounts = pass.amounts;
    approach(slot.amount, goal.amount, coefficient, amounts);
    if (amountModulation) {
        approach(slot.depth, depthGoal, coefficient, pass.settings);
        // The slot's own amount stays free of this modulation. An amount of 0.5 with modulation of
        // 0.8 at full depth gives 1.3, which is then limited to 1.
        for (int i = 0; i < kBlockSize; ++i) amounts[i] += pass.settings[i] * (*amountModulation)[i];
        clampBlock(amounts, -1.0f, 1.0f);
    }

    // The modulator exists only inside the oscillator, so its amounts travel to the wavefolder on their own.
    bool reachesTarget = true;
    if (slot.source == ModSource::Modulator) {
        const auto target = std::ranges::find(kModulatorTargets, slot.target, &ModulatorTarget::target);
        reachesTarget = target != kModulatorTargets.end();
        if (reachesTarget) pass.targets.sumModulatorAmounts(*target) += amounts;
    }

    Block64& sum = pass.targets.sum(slot.target);
    // For the modulator this block is all zeros, so the sum gains nothing from the product below,
    // though an offset still reaches it.
    const Block64& values = pass.sources.voice.block(pass.context.inputs, slot.source, pass.sources.blocks, pass.ramp);
    for (int i = 0; i < kBlockSize; ++i) sum[i] += values[i] * amounts[i];
    // Testing both values lets an offset fade in from 0 and fade out to 0.
    if (slot.offset != 0.0f || goal.offset != 0.0f) {
        approach(slot.offset, goal.offset, coefficient, pass.settings);
        sum += pass.settings;
    }

    if (const auto envelope = envelopeOfSource(slot.source); envelope && !isSlotAmountTarget(slot.target))
        frozen_[indexOf(slot.target)].envelopeAmounts[*envelope] += amounts.last();
    if (active && index < kModSlotCount) {
        pass.display.slots[index] = displayOf(pass.context.inputs, slot.source, values, amounts.last(), slot.offset);
        pass.display.slots[index].active &= reachesTarget;
    }
}

// Limits the targets, and keeps what a tail would need to go on from here.
void ModMatrix::freeze(const EnvelopeBlocks& envelopes, ModTargets& targets) {
    frozenTargets_ = targets.written();
    forEachBit(frozenTargets_, [&](int target) {
        Block64& block = targets.sum(static_cast<ModTarget>(target));
        clampBlock(block, -kMaxModulation, kMaxModulation);
        FrozenTarget& frozen = frozen_[target];
        frozen.steady = block.last();
        // What remains is the part that holds still. If a target ends at 0.7 with an envelope at
        // 0.5 and an amount of 0.6, steady is 0.4; when the envelope has fallen to 0.25, replay()
        // gives 0.55.
        for (int e = 0; e < kEnvelopeCount; ++e) frozen.steady -= frozen.envelopeAmounts[e] * envelopes[e].last();
    });

    const ModulatorAmounts* amounts = targets.modulatorAmounts();
    for (std::size_t i = 0; i < kModulatorTargets.size(); ++i)
        frozenModulatorAmounts_[i] = amounts ? (amounts->*kModulatorTargets[i].amounts).last() : 0.0f;
}

void ModMatrix::replay(const EnvelopeBlocks& envelopes, ModTargets& targets) const {
    for (std::size_t i = 0; i < kModulatorTargets.size(); ++i)
        if (frozenModulatorAmounts_[i] != 0.0f)
            targets.sumModulatorAmounts(kModulatorTargets[i]).fill(frozenModulatorAmounts_[i]);

    forEachBit(frozenTargets_, [&](int target) {
        const FrozenTarget& frozen = frozen_[target];
        Block64& block = targets.sum(static_cast<ModTarget>(target));
        block.fill(frozen.steady);
        for (int e = 0; e < kEnvelopeCount; ++e)
            if (frozen.envelopeAmounts[e] != 0.0f) addScaled(block, envelopes[e], frozen.envelopeAmounts[e]);
        // The envelopes have moved since freeze() limited the value, so the new sum can pass the
        // limit again.
        clampBlock(block, -kMaxModulation, kMaxModulation);
    });
}

}  // namespace virela

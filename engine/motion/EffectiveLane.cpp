/*
 * Works out what a lane plays in one block from the user's settings and the two sides of the
 * morph. `resolveLane` starts with the user's own timing and pattern, lets the morph set the free
 * rate, and with both sides valid picks the rest from them. The step queries then read the sides
 * while the lane morphs, and the user's pattern otherwise. The result points into the morph's
 * sides, so it has to be resolved again when they change.
 */
#include "engine/motion/EffectiveLane.h"

#include "dsp/Math.h"

namespace virela {
namespace {

// A side with fewer steps than the lane repeats them.
float slotLaneValue(const PatchLane& side, int step) {
    return side.stepCount > 0 ? side.steps[step % side.stepCount] : 0.0f;
}

std::optional<float> freeRateOf(int lane, std::optional<float> storedRate, const Morph& morph) {
    const auto& [a, b] = morph.sides();
    const std::optional<float>& rateA = a.lanes[lane].rate;
    const std::optional<float>& rateB = b.lanes[lane].rate;
    if (a.valid && b.valid && rateA && rateB)
        return blend(*rateA, *rateB, static_cast<float>(morph.storedMorphPosition(lane)));
    // Without two rates to blend, the user's stored rate wins. Failing that, a lone valid side
    // gives its own, and with none or both valid the result may be empty, which leaves the free
    // rate as it is.
    if (storedRate || a.valid == b.valid) return storedRate;
    return a.valid ? rateA : rateB;
}

void pickFromSides(EffectiveLane& effective, int lane, const Morph& morph) {
    const PatchLane& a = morph.sides()[kSideA].lanes[lane];
    const PatchLane& b = morph.sides()[kSideB].lanes[lane];
    const double fader = morph.crossfaderPosition(lane);
    LaneTiming& timing = effective.timing;
    timing.runMode = pickSnapshotValue(a.runMode, b.runMode, timing.runMode, fader);
    timing.syncDiv = pickSnapshotValue(a.syncDiv, b.syncDiv, timing.syncDiv, fader);
    timing.delay = pickSnapshotValue(a.delay, b.delay, timing.delay, fader);
    timing.delayMul = pickSnapshotValue(a.delayMul, b.delayMul, timing.delayMul, fader);
    // The picks above stand, but `sides` stays null, so the lane plays the user's steps.
    if (!a.present || !b.present) return;

    effective.sides = {&a, &b};
    effective.position = static_cast<float>(morph.storedMorphPosition(lane));
    // An empty side would give a length of 0 and silence the lane, so the user's length stays
    // then.
    if (a.stepCount > 0 && b.stepCount > 0) effective.length = effective.sides[sideAt(fader)]->stepCount;
    if (lane == kTargetLane)
        effective.drivesMorph = morph.sides()[sideAt(effective.position)].lane1Target == LaneTarget::Morph;
}

}  // namespace

bool EffectiveLane::isStepOn(int step) const {
    if (!morphs()) return pattern.steps[step] > kSilentStep;
    // On when either side sounds: 0 on one and 0.6 on the other keeps the step on across the whole
    // morph.
    return std::max(slotLaneValue(*sides[kSideA], step), slotLaneValue(*sides[kSideB], step)) > kSilentStep;
}

bool EffectiveLane::isTied(int step) const { return (morphs() ? nearSide().ties : pattern.ties)[step]; }

float EffectiveLane::laneValueAt(int step) const {
    if (!isStepOn(step)) return 0.0f;
    return morphs() ? seqLaneStepValue(step) : pattern.steps[step];
}

float EffectiveLane::seqLaneStepValue(int step, float fraction) const {
    const auto blended = [this](int index) {
        return blend(slotLaneValue(*sides[kSideA], index), slotLaneValue(*sides[kSideB], index), position);
    };
    // The step after the last needs no wrapping here, as `slotLaneValue` wraps it by each side's
    // own count.
    return fraction > 0.0f ? blend(blended(step), blended(step + 1), fraction) : blended(step);
}

EffectiveLane resolveLane(int lane, LaneSettings& settings, const Morph& morph) {
    EffectiveLane effective{.timing = settings.timing(lane), .pattern = settings.playingPattern(lane)};
    effective.length = effective.pattern.count;
    if (!isMorphLane(lane)) return effective;

    effective.drivesMorph = lane == kTargetLane && settings.lane1Target() == LaneTarget::Morph;
    const std::optional<float> rate = freeRateOf(lane, effective.timing.storedRate, morph);
    // Stores only a rate that differs, so a resting morph writes nothing.
    if (rate && *rate != effective.timing.freeRate) {
        effective.timing.freeRate = *rate;
        settings.setSeqFreeRate(lane, *rate);
    }
    if (bothValid(morph.sides())) pickFromSides(effective, lane, morph);
    return effective;
}

}  // namespace virela

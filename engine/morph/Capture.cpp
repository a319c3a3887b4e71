/*
 * Copies an edited setting from the live engine state into one or both sides of the morph. The
 * fader decides which sides are written, and for a continuous parameter between two differing ends
 * both ends are moved instead, so that the blend gives the edited value. Whatever cannot be solved
 * in this way falls back to a plain copy.
 */
#include "engine/morph/Capture.h"

#include <tuple>

#include "engine/morph/MorphFader.h"

namespace virela {
namespace {

// False when the field is none of this lane's.
bool captureLaneField(PatchLane& lane, int firstField, const LaneTiming& timing, const LanePattern& pattern) {
    // Each lane setting has one field number per lane, in a row. The caller subtracts the lane's
    // index, so lane 1's rate matches the rate case only when 1 has been taken off.
    switch (firstField) {
        case kFieldLaneRate: lane.rate = timing.storedRate; return true;
        case kFieldLaneRunMode: lane.runMode = timing.runMode; return true;
        case kFieldLaneSyncDiv: lane.syncDiv = timing.syncDiv; return true;
        case kFieldLaneTies: lane.ties = pattern.ties; return true;
        case kFieldLaneSteps:
            lane.steps = pattern.steps;
            lane.stepCount = pattern.count;
            lane.present = pattern.count > 0;
            return true;
        case kFieldLaneDelay:
            lane.delay = timing.delay;
            lane.delayMul = timing.delayMul;
            return true;
        default: return false;
    }
}

bool solveMorphPair(SidePair& sides, int index, double position, double wanted) {
    if (!isParamIndex(index) || isNonMorphParam(index) || isDiscreteParam(index)) return false;
    // At position 0 or 1 one end has no influence on the blend, and solving for it would divide by
    // zero.
    if (!bothCarry(sides, index) || position <= 0.0 || position >= 1.0) return false;
    double& a = sides[kSideA].value[index];
    double& b = sides[kSideB].value[index];
    std::tie(a, b) = solveMorphEndpoints(index, a, b, position, wanted);
    return true;
}

}  // namespace

void captureIntoSlot(PatchSlot& slot, int field, const EditedSound& sound) {
    if (isParamIndex(field)) {
        slot.value[field] = sound.params.get(field);
        slot.present[field] = true;
    } else if (const int filter = field - kFieldFilterLock; filter < kFilterCount) {
        slot.filterLock[filter] = sound.flags.filterLock[filter].load();
    } else if (field == kFieldLane1Target) {
        slot.lane1Target = sound.lanes.lane1Target();
    } else {
        for (int lane = 0; lane < kMorphLaneCount; ++lane)
            if (captureLaneField(slot.lanes[lane], field - lane, sound.lanes.timing(lane), sound.patterns[lane])) break;
    }
}

CaptureResult captureChangedField(SidePair& sides, int field, const EditedSound& sound, double fader, double position) {
    const bool inside = !isFaderAtEnd(fader);
    // The comparison has to come before any write, since writing the first side would change the
    // answer for the second.
    const bool agreed = patchFieldEquals(sides[kSideA], sides[kSideB], field);
    if (inside && !agreed && solveMorphPair(sides, field, position, sound.params.get(field)))
        return {.written = {true, true}, .solved = true};

    CaptureResult result;
    for (const int side : {kSideA, kSideB}) {
        // Near an end only that side is written. Further inside, sides that agree are both written
        // and so go on agreeing. Where they differ and no solution exists, as with a discrete
        // parameter, the nearer side takes the value: at 0.3 that is side A.
        result.written[side] = side == sideAt(fader) || (inside && agreed);
        if (result.written[side]) captureIntoSlot(sides[side], field, sound);
    }
    return result;
}

}  // namespace virela

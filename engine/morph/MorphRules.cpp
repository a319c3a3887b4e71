/*
 * Holds the arithmetic of the morph: the value between two ends, its inverse for an edit, the
 * comparison of two sides and the cleaning of a slot before it is played. The blend and its
 * inverse must use the same scale for a parameter, logarithmic or linear, or an edited value would
 * not come back from the morph. None of the functions keeps any state.
 */
#include "engine/morph/MorphRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Saturate.h"
#include "dsp/Math.h"
#include "engine/motion/LaneSettings.h"

namespace virela {
namespace {

std::pair<double, double> shiftEnds(double a, double b, double position, double wanted, double low, double high) {
    const double shift = wanted - blend(a, b, position);
    const auto limit = [&](double value) { return std::clamp(value, low, high); };
    double newA = limit(a + shift);
    double newB = limit(b + shift);
    // An end that meets the range stays there, and the other is solved again to make up for it.
    // For ends 0.2 and 0.6 at position 0.5 in a range of 0 to 1, a wanted 0.9 shifts both by 0.5.
    // B stops at 1 instead of 1.1, so A becomes 0.8 rather than 0.7 and the blend is 0.9 again.
    if (newB != b + shift)
        newA = limit((wanted - newB * position) / (1.0 - position));
    else if (newA != a + shift)
        newB = limit((wanted - newA * (1.0 - position)) / position);
    return {newA, newB};
}

bool stepsEqual(const PatchLane& a, const PatchLane& b) {
    // The counts are compared before the steps, so one length serves for both. Steps beyond the
    // count are ignored, and two lanes that differ only there are equal.
    return a.present == b.present && a.stepCount == b.stepCount &&
           std::equal(a.steps.begin(), a.steps.begin() + a.stepCount, b.steps.begin());
}

void makePlayable(PatchLane& lane) {
    lane.stepCount = std::clamp(lane.stepCount, 0, kMaxLaneSteps);
    // All steps are made valid, including those beyond the count. Settings that the lane does not
    // carry stay empty.
    std::ranges::transform(lane.steps, lane.steps.begin(), validLaneStep);
    if (lane.rate) lane.rate = validLaneRate(*lane.rate);
    if (lane.syncDiv) lane.syncDiv = std::clamp(*lane.syncDiv, 0, kSyncDivisionCount - 1);
    if (lane.delay) lane.delay = validLaneDelay(*lane.delay);
    if (lane.delayMul) lane.delayMul = std::clamp(*lane.delayMul, -kMaxLaneDelayMul, kMaxLaneDelayMul);
}

}  // namespace

double morphValue(int index, double a, double b, double position, double switchPosition) {
    if (a == b) return a;
    if (isDiscreteParam(index)) return sideAt(switchPosition) == kSideA ? a : b;
    // Halfway between 100 and 400 this gives 200, where the linear blend would give 250. A ratio
    // needs both ends above 0, so other values take the linear way.
    if (isLogScaledParam(index) && a > 0.0 && b > 0.0) return a * std::pow(b / a, position);
    return blend(a, b, position);
}

std::pair<double, double> solveMorphEndpoints(int index, double a, double b, double position, double wanted) {
    const ParamSpec& spec = paramSpecs[index];
    // The lower limit is tested too because its logarithm is needed. On the logarithmic scale an
    // equal shift means an equal factor: an edit to twice the value doubles both ends until one
    // meets the range.
    if (!isLogScaledParam(index) || std::min({a, b, wanted, spec.min}) <= 0.0)
        return shiftEnds(a, b, position, wanted, spec.min, spec.max);

    const auto [logA, logB] =
        shiftEnds(std::log(a), std::log(b), position, std::log(wanted), std::log(spec.min), std::log(spec.max));
    // Going through the logarithm and back can round a value at the limit to just outside it,
    // hence the second clamp.
    return {clampToParamRange(index, std::exp(logA)), clampToParamRange(index, std::exp(logB))};
}

bool patchFieldEquals(const PatchSlot& a, const PatchSlot& b, int field) {
    if (isParamIndex(field)) return a.value[field] == b.value[field];
    if (field == kFieldLane1Target) return a.lane1Target == b.lane1Target;
    for (int i = 0; i < kMorphLaneCount; ++i) {
        const PatchLane& x = a.lanes[i];
        const PatchLane& y = b.lanes[i];
        switch (field - i) {
            case kFieldFilterLock: return a.filterLock[i] == b.filterLock[i];
            case kFieldLaneRate: return x.rate == y.rate;
            case kFieldLaneRunMode: return x.runMode == y.runMode;
            case kFieldLaneSyncDiv: return x.syncDiv == y.syncDiv;
            case kFieldLaneSteps: return stepsEqual(x, y);
            case kFieldLaneTies: return x.ties == y.ties;
            case kFieldLaneDelay: return x.delay == y.delay && x.delayMul == y.delayMul;
            default: break;
        }
    }
    // A field that matches nothing counts as different, so a capture writes it to one side at
    // most.
    return false;
}

PatchSlot playableSlot(PatchSlot slot) {
    for (int i = 0; i < kParamCount; ++i) {
        if (isPinnedParam(i))
            slot.value[i] = paramDefaults[i];
        else if (slot.present[i])
            slot.value[i] = clampToParamRange(i, finiteOr(slot.value[i], paramDefaults[i]));
    }
    for (PatchLane& lane : slot.lanes) makePlayable(lane);
    return slot;
}

}  // namespace virela

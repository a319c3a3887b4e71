#include "plugin/undo/HeardSound.h"

#include <algorithm>
#include <cmath>

#include "engine/SynthEngine.h"
#include "plugin/state/SoundSettings.h"

namespace virela {
namespace {

// In parts of the whole range, measured as the page's knob and the morph measure it. The finest step that the page
// takes, a pixel of a fine drag, is about a three-thousandth; sums that go up and back down leave ten-millionths.
constexpr double kUnnoticeable = 1e-5;

// How far along its range a value lies.
double rangePosition(int index, double value) {
    const ParamSpec& spec = paramSpecs[index];
    if (spec.has(trait::kGeometric) && spec.min > 0.0)
        return std::log(std::max(value, spec.min) / spec.min) / std::log(spec.max / spec.min);
    return (value - spec.min) / spec.range();
}

bool playsFromSides(const HeardSound& sound, int index) {
    const auto& [a, b] = sound.sides;
    return !isNonMorphParam(index) && a && b && a->present[index] && b->present[index];
}

bool sameSideValues(const PatchSlot& a, const PatchSlot& b) {
    for (int index = 0; index < kParamCount; ++index) {
        if (a.present[index] != b.present[index]) return false;
        if (a.present[index] && !isUnnoticeableDifference(index, a.value[index], b.value[index])) return false;
    }
    return a.lanes == b.lanes && a.lane1Target == b.lane1Target && a.filterLock == b.filterLock;
}

bool sameSide(const std::optional<PatchSlot>& a, const std::optional<PatchSlot>& b) {
    return a && b ? sameSideValues(*a, *b) : !a && !b;
}

}  // namespace

HeardSound captureHeardSound(SynthEngine& engine) {
    Snapshots& snapshots = engine.snapshots();
    snapshots.applyPendingParams();
    return {.values = liveValues(engine), .sides = {snapshots.getSnapshot(kSideA), snapshots.getSnapshot(kSideB)}};
}

bool soundsTheSame(const HeardSound& a, const HeardSound& b) {
    if (!sameSide(a.sides[kSideA], b.sides[kSideA]) || !sameSide(a.sides[kSideB], b.sides[kSideB])) return false;
    for (int index = 0; index < kParamCount; ++index)
        if (!playsFromSides(a, index) && !isUnnoticeableDifference(index, a.values[index], b.values[index]))
            return false;
    return true;
}

bool isUnnoticeableDifference(int index, double a, double b) {
    return a == b || std::abs(rangePosition(index, a) - rangePosition(index, b)) <= kUnnoticeable;
}

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/Lanes.h"
#include "model/Limits.h"
#include "model/Parameters.h"

namespace virela {

// A motion lane as a patch stores it. A setting that the patch does not carry is empty.
struct PatchLane {
    bool present = false;  // the steps are carried
    int stepCount = 0;
    std::array<float, kMaxLaneSteps> steps{};  // 0..1
    std::array<bool, kMaxLaneSteps> ties{};    // the step glides into the next
    bool absDegrees = false;
    std::optional<float> rate;  // steps per second
    std::optional<LaneRunMode> runMode;
    std::optional<int> syncDiv;  // index into kSyncDivisions
    std::optional<float> delay;  // beats
    std::optional<int> delayMul;

    bool operator==(const PatchLane&) const = default;
};

// A whole sound: one side of the morph, or one kit pad.
struct PatchSlot {
    ParamValues value{};
    PerParam<bool> present{};
    bool valid = false;
    std::array<PatchLane, kMorphLaneCount> lanes{};
    LaneTarget lane1Target = LaneTarget::Fm;
    std::array<std::optional<bool>, kFilterCount> filterLock{};
    std::uint64_t generation = 0;  // the number of its last change

    bool operator==(const PatchSlot&) const = default;
};

// The fields of a slot are numbered for change marks and captures: the parameters first, then these. Those of the
// filters and the lanes come in pairs, so the filter's or the lane's index is added.
enum PatchField : int {
    kFieldFilterLock = kParamCount,
    kFieldLaneRate = kFieldFilterLock + kFilterCount,
    kFieldLaneRunMode = kFieldLaneRate + kMorphLaneCount,
    kFieldLaneSyncDiv = kFieldLaneRunMode + kMorphLaneCount,
    kFieldLaneSteps = kFieldLaneSyncDiv + kMorphLaneCount,
    kFieldLaneTies = kFieldLaneSteps + kMorphLaneCount,
    kFieldLane1Target = kFieldLaneTies + kMorphLaneCount,
    kFieldLaneDelay,
    kPatchFieldCount = kFieldLaneDelay + kMorphLaneCount,
};

}  // namespace virela

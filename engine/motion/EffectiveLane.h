#pragma once

#include <algorithm>
#include <array>

#include "engine/morph/Morph.h"
#include "engine/motion/LaneSettings.h"

namespace virela {

// A step at or below this is off.
inline constexpr float kSilentStep = 0.001f;

// A lane's settings as one block plays them: picked or blended from the two sides where both carry them, and the
// user's own elsewhere.
struct EffectiveLane {
    LaneTiming timing;
    LanePattern pattern;  // always the user's own
    int length = 0;
    bool drivesMorph = false;

    // Set while both sides carry the lane's steps.
    std::array<const PatchLane*, kSideCount> sides{};
    float position = 0.0f;

    bool morphs() const { return sides[kSideA] != nullptr; }
    bool runs() const { return timing.enabled && length > 0; }
    bool waitsForNotes() const {
        return timing.runMode == LaneRunMode::NoteTrigger || timing.runMode == LaneRunMode::KeyTrigger;
    }
    int delaySteps() const { return timing.delay > 0.0f ? timing.delayMul : 0; }
    double stepBeats() const { return kSyncDivisions[timing.syncDiv].beats; }
    double syncedStepSeconds(double tempo) const { return stepBeats() * 60.0 / std::max(20.0, tempo); }
    const PatchLane& nearSide() const { return *sides[sideAt(position)]; }

    bool isStepOn(int step) const;
    bool isTied(int step) const;

    // The step's value, and 0 for one that is off.
    float laneValueAt(int step) const;

    // Only while the lane morphs: the blend of the sides' values, `fraction` of the way toward the next step.
    float seqLaneStepValue(int step, float fraction = 0.0f) const;
};

// Audio thread. Also leaves the morph's rate in the settings, where it stays should the sides go away.
EffectiveLane resolveLane(int lane, LaneSettings& settings, const Morph& morph);

}  // namespace virela

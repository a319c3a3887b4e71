#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/Json.h"
#include "engine/motion/LaneSettings.h"
#include "model/Limits.h"
#include "model/Parameters.h"
#include "model/RatioLockSet.h"

// The settings that patches and saved states have in common, and their way into and out of the engine. Main thread.
namespace virela {

class SynthEngine;

struct SoundFlags {
    bool ratioLocked = false;
    std::array<bool, kFilterCount> filterLock{};
    bool glideSmooth = false;
    bool envFeel = true;
    std::array<bool, kLfoCount> lfoEnabled{true, true};
};

// An LFO runs unless the UI state says outright that it does not.
std::array<bool, kLfoCount> readLfoEnabled(const cJSON* uiState);

struct MotionLanes {
    struct Lane {
        LanePattern pattern;
        LaneTiming timing;
    };

    std::array<Lane, kMorphLaneCount> lanes;
    LaneTarget lane1Target = LaneTarget::Fm;
    bool ratioAbsolute = false;
    bool rankEncoded = false;
    bool absDegrees = false;
};

ParamValues liveValues(const SynthEngine& engine);

SoundFlags captureFlags(const SynthEngine& engine);
void applyPatchFlags(SynthEngine& engine, const SoundFlags& flags);

MotionLanes captureLanes(SynthEngine& engine);
void installLanesFromPatch(SynthEngine& engine, const MotionLanes& lanes);
void clearSpareLane(SynthEngine& engine);

// A pick of the ratio lock as documents write it, [degree, octave], with octave 0 where it is missing. Picks that are
// already there are not added again.
void addDegreePick(const cJSON& pick, std::vector<DegreePick>& picks);

// Tells the engine that a whole new sound is in place, so that nothing slides or carries over from the old one.
void finishInstall(SynthEngine& engine);

}  // namespace virela

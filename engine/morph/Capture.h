#pragma once

#include <array>

#include "engine/EngineFlags.h"
#include "engine/LiveParameters.h"
#include "engine/morph/MorphRules.h"
#include "engine/motion/LaneSettings.h"

namespace virela {

// The settings that an edit is read from, with the lanes' steps as the calling thread sees them.
struct EditedSound {
    const LiveParameters& params;
    const EngineFlags& flags;
    const LaneSettings& lanes;
    std::array<LanePattern, kMorphLaneCount> patterns;
};

struct CaptureResult {
    std::array<bool, kSideCount> written{};
    bool solved = false;  // the ends were moved, to values that only the engine knows
};

void captureIntoSlot(PatchSlot& slot, int field, const EditedSound& sound);

// Writes an edited field into two valid sides so that the morph goes on giving the edited value. `fader` decides which
// sides are written; `position` is where the morph will stand when it next reads them.
CaptureResult captureChangedField(SidePair& sides, int field, const EditedSound& sound, double fader, double position);

}  // namespace virela

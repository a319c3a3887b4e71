#pragma once

#include "engine/morph/MorphRules.h"
#include "plugin/state/SoundSettings.h"

// Older sounds modulate through settings of each section, and have their motion lanes wired in. Today all modulation is
// a row of the matrix, a cable, and loading converts the old forms.
namespace virela {

struct CableCount {
    int needed = 0;  // rows that the sections need
    int free = 0;

    bool fits() const { return needed <= free; }
};

// Turns every row that carries the retired way switch into the plain row that sounds the same.
void migrateLegacyModWays(ParamValues& values);

// Rewrites the values and the valid sides. When the sections do not fit, only the ways are converted. Lane routes are
// placed as far as rows are left; pass no lanes when the sound already has them as cables.
CableCount allocateMotionCables(ParamValues& values, SidePair& sides, const MotionLanes* lanes);

}  // namespace virela

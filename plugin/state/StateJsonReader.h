#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/morph/MorphRules.h"
#include "model/LfoShape.h"
#include "model/ScaleRecord.h"
#include "plugin/state/ExtraState.h"
#include "plugin/state/SoundSettings.h"
#include "plugin/state/StateBlob.h"

namespace virela {

// The sound of a saved state, ready to be installed.
struct StateSettings {
    ParamValues values{};
    SidePair sides;
    SoundFlags flags;
    MotionLanes lanes;
    std::array<bool, kMorphLaneCount> laneLive{};
    std::vector<DegreePick> selectedDegrees;
    LfoShapeSet lfoShapes{};
    std::optional<ScaleRecord> scale;
    TuningOrigin tuningOrigin;
    std::optional<std::string> samplePath;
    std::optional<EditorSize> editorSize;
};

// Reads the state JSON member by member, ignoring what is damaged, and converts retired modulation. Lane timing that
// the document lacks stays as in `currentLanes`. Nothing when the cables do not fit; since this touches no instance,
// such a state is refused before anything has changed.
std::optional<StateSettings> readStateSettings(const StoredState& stored, const MotionLanes& currentLanes);

}  // namespace virela

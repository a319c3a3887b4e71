#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/morph/MorphRules.h"
#include "model/GrooveData.h"
#include "model/LfoShape.h"
#include "model/LinePattern.h"
#include "model/ScaleRecord.h"
#include "plugin/state/SoundSettings.h"

namespace virela {

// A whole sound as the page sends it to load a preset. What is optional stays as it is when the document lacks it.
struct PatchDocument {
    std::uint64_t gen = 0;
    ParamValues params = paramDefaults;
    SidePair sides;  // one that is not valid clears the engine's
    MotionLanes lanes;
    SoundFlags flags;
    std::optional<bool> afxMode;
    std::vector<DegreePick> selectedDegrees;
    std::optional<std::string> samplePath;
    std::optional<ScaleRecord> tuning;
    LinePattern line;
    std::optional<LfoShapeSet> lfoShapes;
    GrooveData groove;
    double crossfader = 0.0;
    std::string uiState;
};

// Strict: the first fault ends the reading, leaves `out` alone and is named in `error` by its key path. Retired forms
// of modulation come out as cables.
bool parsePatchDocument(std::string_view text, PatchDocument& out, std::string& error);

}  // namespace virela

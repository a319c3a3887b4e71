#pragma once

#include <array>

#include "voice/VoiceBlockContext.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/lfo/VoiceLane.h"
#include "voice/matrix/ModDisplay.h"
#include "voice/matrix/ModTargets.h"

namespace virela {

// Leads a voice's own copy of the second lane to FM, the fold and the cutoffs. It smooths as the engine does when the
// lane is shared, so that the voice mode changes only where the lane stands and not how its steps sound.
class LaneCables {
public:
    void render(const VoiceBlockContext& context, const VoiceLane& lane, const VoiceControls& controls,
                ModTargets& targets);

private:
    std::array<float, kLaneCableCount> smoothed_{};  // for a cutoff, its factor less one
};

void showLaneCables(const ModulationInputs& shared, const VoiceLane& lane, VoiceModDisplay& display);

}  // namespace virela

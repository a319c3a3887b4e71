#pragma once

#include <array>

#include "voice/VoiceBlockContext.h"
#include "voice/control/VoiceEnvelope.h"
#include "voice/matrix/ModDisplay.h"
#include "voice/matrix/ModSources.h"

namespace virela {

using StageMods = std::array<EnvelopeStageMods, kEnvelopeCount>;

// Evaluates the slots that lead to envelope stages, which happens once, as a note starts.
StageMods sampleModSlotsAtTrigger(const VoiceBlockContext& context, const ModRoutes& routes, const ModSources& sources,
                                  VoiceModDisplay& display);

}  // namespace virela

#pragma once

#include <optional>

#include "osc/OscillatorState.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/matrix/ModTargets.h"
#include "voice/stage/StageModulation.h"

namespace virela {

struct OscillatorControls {
    const BlockTiming& timing;
    const Block64& frequency;
    const Block64& fmDepth;
    float driftRatio;
    const VoiceControls& controls;
    const StageValues& sections;
    const ModTargets& targets;
};

// Runs whichever oscillator the voice plays. A change of type during a note fades the old one out over one block and
// the new one in over the next.
class OscillatorStage {
public:
    // True when the block is part of such a change.
    bool render(const VoiceBlockContext& context, const OscillatorControls& in, OscBlock& out);

    OscGenerators& generators() { return state_.generators; }

private:
    void run(const VoiceBlockContext& context, const OscillatorControls& in, OscBlock& out);

    OscillatorState state_;
    std::optional<OscType> type_;
    bool fadesIn_ = false;
};

}  // namespace virela

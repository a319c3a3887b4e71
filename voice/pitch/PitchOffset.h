#pragma once

#include "dsp/Block64.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/BlockSmoother.h"
#include "voice/matrix/ModTargets.h"

namespace virela {

// Whether the pitch envelope is set to move the pitch at all.
bool hasPitchEnvelope(const VoiceParams& params);

// What the pitch envelope and the matrix add to a note's pitch. A tail stays where its voice was.
class PitchOffset {
public:
    void apply(const VoiceBlockContext& context, const Block64& env3, const ModTargets& targets, Block64& hertz);

private:
    BlockSmoother semitones_;
};

}  // namespace virela

#pragma once

#include <optional>

#include "dsp/Block64.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/KeyDeviation.h"

namespace virela {

// Turns a voice's pitch in keys into hertz, through the octave switch, the tuning, the bends and the analog detune.
class NoteFrequency {
public:
    void render(const VoiceBlockContext& context, const Block64& pitch, float padKeyOffset,
                const ExpressionBlocks& expression, const KeyDeviation& deviation, Block64& hertz);

private:
    float octaveKeys(const VoiceBlockContext& context);
    void addOctaveSlew(const VoiceBlockContext& context, float targetKeys, Block64& octaves);

    std::optional<int> octaveSide_;    // a note keeps the octave of the morph side on which it started
    std::optional<float> slewedKeys_;  // on their way to the octave's
};

}  // namespace virela

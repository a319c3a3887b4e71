#pragma once

#include <array>

#include "dsp/HalfBand.h"
#include "voice/filter/FilterMode.h"

namespace virela {

// Four poles in a zero-delay loop with a tanh curve in the feedback path. Audio thread only.
struct LadderPoles {
    std::array<float, 4> stage{};
    float lastOutput = 0.0f;
};

// The ladder filter runs at twice the sample rate.
struct LadderState {
    Upsampler<31> toDoubleRate;
    float previousInput = 0.0f;
    LadderPoles poles;
    Decimator<31, DecimateAt::First> fromDoubleRate;
};

struct LadderControls {
    const Block64& cutoff;  // cycles per sample
    const Block64& resonance;
    const Block64& drive;
    const Block64& driveMix;  // 0 leaves the input clean
    const ModeBlend& modes;
};

void ladderFilter2x(LadderState& state, const LadderControls& controls, const Block64& in, Block64& out);

// At high resonance the state-variable filter borrows the voice of a ladder that runs at the sample rate.
struct ResonanceBoost {
    LadderPoles poles;
    float ramp = 0.0f;
};

// Pulls `filtered` toward that ladder's answer to `in`. `cutoff` is in cycles per sample.
void boostResonance(ResonanceBoost& state, const Block64& cutoff, const Block64& resonance, float rampStep,
                    const Block64& in, Block64& filtered);

}  // namespace virela

#pragma once

#include <array>

#include "dsp/HalfBand.h"
#include "osc/FoldInputs.h"
#include "osc/OscBlock.h"

namespace virela {

enum class FoldPlace : int { BeforeFilters, AfterFilters };

// A sine folder at four times the sample rate. Audio thread only; assigning a fresh one clears it.
struct WavefolderState {
    Upsampler<31> toDoubleRate;
    Upsampler<15> toQuadRate;
    float lastQuadSample = 0.0f;
    Decimator<15, DecimateAt::First> fromQuadRate;
    Decimator<31, DecimateAt::Second> fromDoubleRate;
    std::array<float, kFoldLatency> dry{};
};

// Folds `signal` in place; it may be `osc.output` itself. After the filters the folder adds no fundamental and
// ignores the oscillator's restart.
void renderWavefolder(WavefolderState& state, const FoldInputs& in, const OscBlock& osc, FoldPlace place,
                      Block64& signal);

// Keeps the folder listening to `osc.output` while the Scale model plays, so that it can take over without a gap.
void feedWavefolder(WavefolderState& state, const OscBlock& osc);

}  // namespace virela

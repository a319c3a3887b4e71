#pragma once

#include "osc/OscBlock.h"
#include "osc/OscInputs.h"

namespace virela {

// Audio thread only.
struct NoiseAndClickState {
    float clickEnvelope = 0.0f;
    int placement = 0;  // samples of the way from before the filters to after them
};

struct NoiseAndClickInputs {
    const BlockTiming& timing;
    const Block64& noiseMix;  // with all its modulation
    float velocity;
    float clickAmount;
    float previousLevel;  // of the voice before this block; only a quiet voice clicks
    bool afterFilters;
};

// Crossfades `signal` toward white noise and adds the click; `signal` may be `osc.output` itself. Returns true when
// it has written to `afterFilters` a share that is to be added behind the filters.
bool renderNoiseAndClick(NoiseAndClickState& state, OscGenerators& generators, const NoiseAndClickInputs& in,
                         const OscBlock& osc, Block64& signal, Block64& afterFilters);

}  // namespace virela

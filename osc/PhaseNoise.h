#pragma once

#include "osc/OscBlock.h"
#include "osc/OscInputs.h"

namespace virela {

// Gives the increments at which an oscillator really runs. While the noise mix is up, this draws the block's noise
// and shakes them with it, though never below `lowestIncrement`. The lower half of the mix's range sets the depth.
Block64 applyPhaseNoise(OscGenerators& generators, const OscInputs& in, float lowestIncrement, OscBlock& block);

}  // namespace virela

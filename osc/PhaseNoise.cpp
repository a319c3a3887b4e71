#include "osc/PhaseNoise.h"

#include <cmath>

#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {

Block64 applyPhaseNoise(OscGenerators& generators, const OscInputs& in, float lowestIncrement, OscBlock& block) {
    block.noiseActive = in.noiseActive;
    if (!in.noiseActive) return block.increment;

    Xorshift32& generator = generators.noise(in.timing);
    for (float& sample : block.noise) sample = generator.nextBipolar();

    // A depth that follows the root of the pitch blurs every note by the same interval.
    const float depth = std::sqrt(3.0f * std::abs(block.increment[kMidBlock]) / (4.0f * kPi));
    return mapBlock(
        [=](Float4 increment, Float4 noise, Float4 mix) {
            return clampTo(increment + clampTo(2.0f * mix, 0.0f, 1.0f) * noise * depth, lowestIncrement, kBandLimit);
        },
        block.increment, block.noise, in.noiseMix);
}

}  // namespace virela

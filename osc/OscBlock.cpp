/*
 * Returns the shared record to its defaults, so that no flag, gain or restart mark of the last
 * voice reaches the next.
 */
#include "osc/OscBlock.h"

namespace virela {

void OscBlock::begin(const Block64& frequencyHz, float sampleRate) {
    increment = frequencyHz;
    increment *= 1.0f / sampleRate;
    fundamentalGain.fill(1.0f);
    modulatorSignal.clear();
    shapeMode = ShapeMode::Sine;
    restartSample = -1;
    noiseActive = singleRate = plainSine = false;
}

}  // namespace virela

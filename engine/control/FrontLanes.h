#pragma once

#include "voice/BlockInputs.h"

namespace virela {

// Keeps each section's dedicated source, and crossfades to a new one. Audio thread.
class FrontLanes {
public:
    void prepare(float sampleRate);

    // After the LFOs of the block.
    void update(const ParamValues& applied, ModulationInputs& modulation);

private:
    void followSource(FrontLane& lane, SectionSource source) const;

    float fadePerBlock_ = 1.0f;
    bool started_ = false;
};

}  // namespace virela

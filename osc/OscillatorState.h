#pragma once

#include "osc/AnalogOsc.h"
#include "osc/ComplexOsc.h"
#include "osc/GranularOsc.h"

namespace virela {

enum class OscType : int { Complex, Analog, Granular };

// Builds the tables that all instances share. Call it on the main thread before the first block.
void prepareOscillatorTables();

// All that a voice's oscillators keep between blocks. A voice reset assigns a fresh one.
struct OscillatorState {
    ComplexOscState complex;
    AnalogOscState analog;
    GranularOscState granular;
    OscGenerators generators;

    void clearForTypeChange() {
        complex.carrierPhasors = {};
        analog = {};
        granular = {};
    }
};

}  // namespace virela

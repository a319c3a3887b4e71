#pragma once

#include <cstdint>

#include "dsp/ChoiceSwitch.h"
#include "dsp/HalfBand.h"
#include "osc/CarrierShape.h"
#include "osc/OscBlock.h"
#include "osc/OscInputs.h"

namespace virela {

// In cycles times 2^32. The modulator starts at a zero crossing.
struct OperatorPhases {
    std::uint32_t carrier = 0;
    std::uint32_t modulator = 0xC0000000u;
};

struct FeedbackHistory {
    float last = 0.0f, beforeLast = 0.0f;
};

// High and wide-band notes run at four times the sample rate, from phases of their own.
struct FourTimesState {
    OperatorPhases phases;
    Decimator<15, DecimateAt::Second> toDoubleRate, toSingleRate;
    bool started = false;
};

// A sine modulator that moves the phase of a carrier. Audio thread only.
struct ComplexOscState {
    // A voice, but not a tail, calls `select` on it before every block, whichever oscillator plays.
    ChoiceSwitch<ShapeMode> shapeSwitch;

    OperatorPhases phases;
    FourTimesState fourTimes;
    FeedbackHistory feedbackHistory;
    CarrierPhasors carrierPhasors;
    bool oversampled = false;
    bool startPhasePending = false;
};

struct ComplexInputs {
    const CarrierPartials& carrierPartials;
    const Block64* fmOverflow;  // the engine's FM beyond the parameter's range; null while there is none
    float fold;                 // the folder's amount in the middle of the block, which widens the spectrum
    bool kit;                   // kit mode keeps the FM index within the parameter's range
    bool fmModulated;           // the voice's own modulation reaches the FM index
    bool feedbackActive;        // feedback is above 1e-4 at either end of the block, or the voice modulates it
    bool shapeModulated;        // the voice's own modulation reaches the shape
    bool modulatorRouted;       // the matrix wants `modulatorSignal`
};

void renderComplexOsc(ComplexOscState& state, OscGenerators& generators, const OscInputs& in,
                      const ComplexInputs& complex, OscBlock& out);

}  // namespace virela

#pragma once

#include <array>
#include <optional>

#include "dsp/HalfBand.h"
#include "model/RatioLockSet.h"
#include "osc/OscBlock.h"
#include "osc/OscInputs.h"

namespace virela {

inline constexpr int kAnalogStackSize = 7;

// One value for each oscillator of the stack, the centre one first, and a silent spare that fills the second vector.
using StackRow = std::array<float, kAnalogStackSize + 1>;

// The second oscillator's part in the sound. Each value is in 0..1.
struct AnalogMix {
    float wave = 0.0f, level = 0.0f, ring = 0.0f, crossFm = 0.0f;
};

// Seven detuned, hard-synced oscillators with two sub-octaves, and a second oscillator. Audio thread only.
struct AnalogOscState {
    // A waveform leaves one step late, so that an edge can be smoothed on both of its sides.
    struct Smoothing {
        float previous = 0.0f, carry = 0.0f;
    };

    struct Drift {
        Xorshift32 generator;
        std::array<float, kAnalogStackSize> cents{};  // the centre oscillator's stays 0
        float pulseWidth = 0.0f;
    };

    StackRow masterPhase{}, slavePhase{};  // cycles
    Smoothing stack;
    float sub1 = 1.0f, sub2 = 1.0f;

    float osc2Phase = 0.0f;
    Smoothing osc2;
    std::optional<AnalogMix> mix;  // at the end of the last block

    Drift drift;
    bool randomStartArmed = false;
    Decimator<31, DecimateAt::First> decimator;
};

// With modulation applied, and within the parameters' ranges.
struct AnalogInputs {
    AnalogMix mix;
    float osc2Ratio = 1.0f;
    float detuneCents = 0.0f;
    const RatioLockSet* ratioLock = nullptr;  // null while the lock is off
};

// Of the common controls, the FM index spreads the stack, the ratio syncs it and feedback brings in a sub-octave.
void renderAnalogOsc(AnalogOscState& state, OscGenerators& generators, const OscInputs& in, const AnalogInputs& analog,
                     OscBlock& out);

}  // namespace virela

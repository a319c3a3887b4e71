/*
 * Renders one oscillator voice block by block under constant controls and measures the result.
 * renderBlock turns the settings into blocks of constant values, runs the oscillator chosen by
 * `type` and leaves the result in `block`; render strings such blocks together. `state` carries
 * over from call to call, so a test may change a setting between renders while the same note goes
 * on, and a copied rig continues from the same point on its own.
 */
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "osc/OscillatorState.h"
#include "tests/support/Signal.h"

namespace virela::test {

inline constexpr double kRate = 48000.0;
inline constexpr double kTau = 2.0 * std::numbers::pi;

// The oscillators' sinusoid, from its definition.
inline double exactSine(double phase) { return -(80.0 * std::cos(kTau * phase) + std::cos(3.0 * kTau * phase)) / 81.0; }

// One voice's oscillators under steady controls.
struct OscRig {
    OscType type = OscType::Complex;
    float hz = 375.0f;  // 128 samples a cycle, which no phase accumulator rounds
    float ratio = 1.0f, fmIndex = 0.0f, feedback = 0.0f, shape = 0.0f, noiseMix = 0.0f;
    ShapeMode shapeMode = ShapeMode::Sine;
    bool shapeModulated = false, modulatorRouted = false;
    CarrierPartials partials;
    AnalogInputs analog;
    GranularInputs granular;

    BlockTiming timing{.noteStart = 0};  // the next block's; a note starts with the first
    OscillatorState state;
    OscBlock block;

    // Replaces the whole timing, for the next block alone.
    void startFromSilence(int sample) {
        timing = {.noteStart = sample, .restartSample = sample, .startFromSilence = true};
    }

    // The returned block is the member, so the next render overwrites it.
    const OscBlock& renderBlock() {
        const auto steady = Block64::filled;
        const Block64 blocks[] = {steady(hz),       steady(ratio), steady(fmIndex), steady(1.0f),
                                  steady(feedback), steady(shape), steady(noiseMix)};
        const OscInputs in{timing,    blocks[0], blocks[1], blocks[2],      blocks[3],
                           blocks[4], blocks[5], blocks[6], noiseMix > 0.0f};
        // Needs this block's timing, so it has to come before the reset at the end.
        state.complex.shapeSwitch.select(shapeMode, timing.startsNote());
        if (type == OscType::Complex)
            renderComplexOsc(state.complex, state.generators, in,
                             {.carrierPartials = partials,
                              .fold = 1.0f,
                              .fmModulated = true,
                              .feedbackActive = feedback != 0.0f,
                              .shapeModulated = shapeModulated,
                              .modulatorRouted = modulatorRouted},
                             block);
        else if (type == OscType::Analog)
            renderAnalogOsc(state.analog, state.generators, in, analog, block);
        else
            renderGranularOsc(state.granular, in, granular, block);
        // Without this the note start and any restart would repeat in each block.
        timing = {};
        return block;
    }

    // `stage` may change each block's output before it is kept.
    std::vector<float> render(int blocks, auto stage) {
        std::vector<float> signal;
        for (int i = 0; i < blocks; ++i) {
            renderBlock();
            stage(block);
            signal.insert(signal.end(), block.output.begin(), block.output.end());
        }
        return signal;
    }

    std::vector<float> render(int blocks = 256) {
        return render(blocks, [](OscBlock&) {});
    }

    // Measures at the present `hz`, so the pitch must not have changed since the signal was
    // rendered.
    double harmonic(Samples signal, double number) const { return amplitudeAt(signal, number * hz, kRate); }
};

}  // namespace virela::test

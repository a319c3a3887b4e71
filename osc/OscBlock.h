#pragma once

#include <array>

#include "dsp/Block64.h"

namespace virela {

enum class ShapeMode : int { Sine, Warp, Carrier };

// What is decided once per block is decided from this sample.
inline constexpr int kMidBlock = kBlockSize / 2;

// Partials stay below this frequency, in cycles per sample.
inline constexpr float kBandLimit = 0.45f;

// What an oscillator would have played just before a restart, had its new phase been running all along.
inline constexpr int kReprimeLength = 32;
using ReprimeSamples = std::array<float, kReprimeLength>;

// One block of an oscillator, with all that later stages need to stay in phase with it. Phases are in cycles.
// It is scratch space: an oscillator overwrites whatever a reader may look at, so one record serves all voices.
struct OscBlock {
    // An oscillator's first step: sets the increment, and all that has a default, which `output` and `phase` do not.
    void begin(const Block64& frequencyHz, float sampleRate);

    Block64 output;
    Block64 increment;        // cycles per sample, without phase noise
    Block64 phase;            // of the fundamental, aligned with `output`
    Block64 fundamentalGain;  // of the sine that the folder adds; below 0 it adds turned over
    Block64 modulatorSignal;  // zero unless the modulator is routed somewhere
    ShapeMode shapeMode = ShapeMode::Sine;

    bool noiseActive = false;
    Block64 noise;  // white, -1..1; valid while `noiseActive`

    int restartSample = -1;           // where the phase jumped, or -1
    ReprimeSamples reprimeSamples{};  // valid with a restart

    // The Complex oscillator at the sample rate, and only that, also gives these. `phase` is then the carrier's.
    bool singleRate = false;
    bool plainSine = false;                                     // `output` is `fastSine` of `totalPhase`
    Block64 totalPhase;                                         // with modulation and feedback, not wrapped
    ReprimeSamples totalPhaseHistory{}, carrierPhaseHistory{};  // valid with a restart
};

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>

#include "dsp/Smoother.h"
#include "model/PitchSet.h"
#include "osc/FoldInputs.h"
#include "osc/FoldSpectrum.h"
#include "osc/OscBlock.h"

namespace virela {

// The Scale fold model. It works out the harmonics that folding a sine would give and plays each of them at the
// nearest pitch of the tuning. Constructed on the main thread, then audio thread only.
class FoldBank {
public:
    FoldBank();

    void setSampleRate(double sampleRate);

    // The next block jumps to its settings and places the partials afresh.
    void resetState();

    // Also forgets the oscillator's phases.
    void reset();

    // For a block in which the oscillator gives no phases, or the fold stands after the filters.
    void forgetPhases() { phasesKnown_ = false; }

    // For a single-rate block that the model does not play: keeps it ready to take over.
    void followPhases(const OscBlock& osc);

    // Plays a single-rate block; `out` may be `osc.output` itself. `firstUse` when the model was silent before it.
    void renderScaleFold(const FoldInputs& in, const OscBlock& osc, const PitchSet& pitches, bool firstUse,
                         Block64& out);

private:
    struct Settings {
        float fold = 1.8f, bias = 0.0f, character = 0.0f;
        bool operator==(const Settings&) const = default;
    };

    // A value that moves in a straight line over one block.
    struct Ramp {
        float start = 0.0f, end = 0.0f;
    };

    struct Partial {
        std::int64_t degree = 0;    // counted through all periods; 0 also stands for none
        double snappedPitch = 0.0;  // log2 Hz, gliding toward the degree
        Ramp detune{1.0f, 1.0f};    // its frequency over that of the exact harmonic
        Ramp gain;
        double phase = 0.0;  // cycles by which it has run ahead of the exact harmonic
    };

    using PhaseHistory = std::array<float, kFoldLatency>;

    void takeTargets(const FoldInputs& in, const OscBlock& osc);
    void delayPhases(const OscBlock& osc, Block64& total, Block64& carrier);
    void updateSpectrum();
    void updatePartials(const PitchSet& pitches);
    void snapPartial(Partial& partial, double harmonicPitch, const PitchSet& pitches, bool afresh) const;
    float bandLimit(const Partial& partial, int harmonic) const;
    Ramp leadOf(const Partial& partial, int harmonic) const;
    Block64 rotationOf(const Partial& partial, int harmonic) const;
    void advanceRotation(Partial& partial, int harmonic) const;
    void addFundamental(const Block64& phase, float oscillatorGain, Block64& out);

    float sampleRate_ = 48000.0f;
    double blockGlide_ = 0.0;
    bool resetPending_ = true;

    Settings target_, analysed_;
    Smoother fold_, bias_, character_;
    FoldSpectrum spectrum_{};  // of `analysed_`

    float targetPitchHz_ = 261.6256f;
    Ramp pitchHz_;
    std::array<Partial, kFoldHarmonics> partials_{};
    int soundingPartials_ = 0;  // the highest harmonic that has a gain
    float fundamentalGain_ = 0.0f;

    PhaseHistory totalPhases_{}, carrierPhases_{};
    bool phasesKnown_ = false;
};

}  // namespace virela

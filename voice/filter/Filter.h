#pragma once

#include <array>
#include <optional>

#include "dsp/ChoiceSwitch.h"
#include "osc/OscInputs.h"
#include "voice/filter/Cutoff.h"
#include "voice/filter/Ladder.h"
#include "voice/filter/Lateness.h"
#include "voice/filter/SoftClip.h"
#include "voice/filter/StateVariable.h"

namespace virela {

// One of a voice's two filters. Audio thread only.
struct FilterState {
    ChoiceSwitch<FilterCode> code;
    CutoffLock lock;

    std::optional<float> saturation;  // the amount at the end of the last block, before modulation
    float saturationRamp = 0.0f;      // from the plain form at 0 to the saturating one at 1

    SvfIntegrators plain;
    SvfState saturating;
    ResonanceBoost boost;
    LadderState ladder;
    SoftClipState softClip;
    FixedDelay<kFilterTypeLatency> input;  // lines every form of the type up with the ladder
    // The controls of the forms that hear `input`, and of the drive, which hears them: as late as the sound they shape.
    FixedDelay<kFilterTypeLatency> lateCutoff, lateResonance, lateDrive;

    // Whether the filter still holds sound, in the summed magnitudes of its running state-variable integrators.
    float ringing() const;
};

struct FilterInputs {
    FilterCode code;          // as the parameters ask; the filter crossfades to it, and a tail keeps its own
    const Block64& cutoffHz;  // with every factor applied but key tracking
    const Block64& resonance;
    const Block64& drive;
    float saturation;
    const Block64* saturationMod;  // null while nothing is routed to it
    float keyTrack;
    bool locked;  // the cutoff rests on the tuning's allowed ratios, if there are any
    const FilterModeMorph& modeMorph;
};

// What both filters know of the note.
struct FilterNote {
    const BlockTiming& timing;
    float pitchHz;  // the block's mean
    const RatioLockSet& allowedRatios;
    bool freshState;
};

// One block of one filter, which leaves its input `kFilterLatency` samples late whatever its settings.
class FilterPass {
public:
    FilterPass(FilterState& state, const FilterInputs& in, const FilterNote& note);

    float keyTrackOffset() const { return keyTrackFactor_ - 1.0f; }

    // Call once.
    void process(Block64& signal);

private:
    void selectCode();
    void clearStateOf(FilterType type);
    void settleCutoff(const FilterNote& note);
    void settleSaturation();
    void delayControls();

    bool switchesType() const;
    ModeBlend modesOf(FilterType type) const;
    Block64 voicedCutoff(const Block64& hz, const ModeBlend& modes, const Block64& damping) const;

    // The block's input as each form hears it, so that each comes out `kFilterTypeLatency` samples late.
    struct Heard {
        const Block64& byLadder;
        const Block64& bySaturatingForm;
        const Block64& byPlainForm;  // and by the resonance boost
    };
    void runStateVariable(const Heard& in, Block64& out);
    void runLadder(const Block64& in, Block64& out);
    void runTypeSwitch(const Heard& in, Block64& out);

    FilterState& state_;
    const FilterInputs& in_;
    const BlockTiming& timing_;
    const float rampStep_;

    bool locked_ = false;
    float keyTrackFactor_ = 1.0f;
    Block64 cutoff_;                                  // Hz
    Block64 lateCutoff_, lateResonance_, lateDrive_;  // as the state-variable forms and the drive hear them
    Block64 saturation_, saturationRamp_;
    Block64 saturationShare_;  // of the saturating form in the state-variable type's output
    DrivePresence drivePresence_;
    float startRamp_ = 0.0f;  // the saturation ramp just before the block
};

}  // namespace virela

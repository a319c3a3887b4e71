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

// The latest input of a stage, as much as the longest latency needs: the ladder's and the drive's after it.
inline constexpr int kLongestLatency = 22;  // samples
using LatencyHistory = std::array<float, kLongestLatency>;

// One of a voice's two filters. Audio thread only.
struct FilterState {
    ChoiceSwitch<FilterCode> code;
    CutoffLock lock;

    std::optional<float> saturation;  // the parameter in the last block
    float saturationRamp = 0.0f;      // from the plain form at 0 to the saturating one at 1

    SvfIntegrators plain;
    SvfState saturating;
    ResonanceBoost boost;
    LadderState ladder;
    SoftClipState softClip;
    LatencyHistory input{};  // lines the resonance boost up with the saturating form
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

// One block of one filter. Constructing it settles the controls, so that its latency is known before it runs.
class FilterPass {
public:
    FilterPass(FilterState& state, const FilterInputs& in, const FilterNote& note);

    float keyTrackOffset() const { return keyTrackFactor_ - 1.0f; }
    Block64 latency() const;  // in samples

    // Call once.
    void process(Block64& signal);

private:
    void selectCode();
    void clearStateOf(FilterType type);
    void settleCutoff(const FilterNote& note);
    void settleSaturation();

    bool switchesType() const;
    Block64 ladderShare() const;
    Block64 switchLatency() const;
    ModeBlend modesOf(FilterType type) const;
    Block64 voicedCutoff(const ModeBlend& modes, const Block64& damping) const;

    // `delay`, when given, holds the whole state-variable side back, as a type switch does.
    void runStateVariable(const Block64& input, const LatencyHistory& history, const Block64* delay, Block64& out);
    void runLadder(const Block64& in, Block64& out);
    void runTypeSwitch(const Block64& in, const LatencyHistory& history, Block64& out);

    FilterState& state_;
    const FilterInputs& in_;
    const BlockTiming& timing_;
    const float rampStep_;

    bool locked_ = false;
    float keyTrackFactor_ = 1.0f;
    Block64 cutoff_;  // Hz
    Block64 saturation_, saturationRamp_;
    Block64 saturationLateness_;   // of the state-variable type's output, as a share of the saturating form's
    Block64 saturationShare_;      // of the saturating form in that output
    bool saturationLate_ = false;  // at some sample
    DrivePresence drivePresence_;
    float startRamp_ = 0.0f;  // the saturation ramp just before the block
};

}  // namespace virela

#pragma once

#include <array>
#include <optional>

#include "dsp/ChoiceSwitch.h"
#include "model/Limits.h"
#include "osc/OscInputs.h"
#include "voice/filter/Cutoff.h"
#include "voice/filter/Ladder.h"
#include "voice/filter/SoftClip.h"
#include "voice/filter/StateVariable.h"

namespace virela {

// One of a voice's two filters.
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
};

// Filters A and B, in series or side by side. Audio thread only; a voice reset assigns a fresh one.
struct FilterSectionState {
    std::array<FilterState, kFilterCount> filters;
    int routePosition = 0;  // samples of the way from serial to parallel
    std::array<float, kLadderLatency> inputHistory{};

    // The summed magnitudes of the plain state-variable integrators, which tell whether the voice still rings.
    float ringing() const;
};

struct FilterInputs {
    FilterCode code;          // as the parameters ask; the section crossfades to it, and a tail keeps its own
    const Block64& cutoffHz;  // with every factor applied but key tracking
    const Block64& resonance;
    const Block64& drive;
    float saturation;
    const Block64* saturationMod;  // null while nothing is routed to it
    float keyTrack;
    bool locked;  // the cutoff rests on the tuning's allowed ratios, if there are any
    const FilterModeMorph& modeMorph;
};

struct FilterSectionInputs {
    const BlockTiming& timing;
    std::array<FilterInputs, kFilterCount> filters;
    const Block64& frequency;  // the note's, in Hz
    const RatioLockSet& allowedRatios;
    bool parallel;
    bool freshState;  // a load has replaced the sound, so locked cutoffs jump
};

// Filters `signal` in place. Gives each filter's key-tracking factor minus 1, which the editor shows.
std::array<float, kFilterCount> renderFilters(FilterSectionState& state, const FilterSectionInputs& in,
                                              Block64& signal);

}  // namespace virela

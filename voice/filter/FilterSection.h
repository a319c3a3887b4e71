#pragma once

#include <array>

#include "model/Limits.h"
#include "voice/filter/Filter.h"

namespace virela {

// Filters A and B, in series or side by side. Audio thread only; a voice reset assigns a fresh one.
struct FilterSectionState {
    std::array<FilterState, kFilterCount> filters;
    int routePosition = 0;               // samples of the way from serial to parallel
    FixedDelay<kFilterLatency> input;    // as late as filter A leaves it, for B side by side
    FixedDelay<kFilterLatency> outputA;  // as late as filter B leaves it, for the parallel sum

    // Filter B's controls, as late as what B hears.
    struct LateControls {
        FixedDelay<kFilterLatency> cutoff, resonance, drive, saturation;
        bool saturationHeld = false;  // `saturation` still holds some modulation
    } lateB;

    // The summed magnitudes of the filters' running integrators, which tell whether the voice still rings.
    float ringing() const;
};

struct FilterSectionInputs {
    const BlockTiming& timing;
    std::array<FilterInputs, kFilterCount> filters;
    const Block64& frequency;  // the note's, in Hz
    const RatioLockSet& allowedRatios;
    bool parallel;
    bool freshState;  // a load has replaced the sound, so locked cutoffs jump
};

// Filters `signal` in place, `kFilterSectionLatency` samples late whatever the settings. Gives each filter's
// key-tracking factor minus 1, which the editor shows.
std::array<float, kFilterCount> renderFilters(FilterSectionState& state, const FilterSectionInputs& in,
                                              Block64& signal);

}  // namespace virela

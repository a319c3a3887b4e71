#pragma once

#include <array>
#include <span>

#include "engine/tuning/KeyTuning.h"
#include "model/PitchSet.h"
#include "model/RatioLockSet.h"
#include "model/TuningRatios.h"

// What is derived from a tuning. None of it allocates, so the audio thread builds it.
namespace virela {

// The degrees that the user picked for the ratio lock.
struct DegreeSelection {
    std::array<DegreePick, kMaxLockRatios> picks{};
    int count = 0;

    std::span<const DegreePick> all() const { return std::span(picks).first(count); }
};

// The picked degrees or, without a usable pick, the simplest fractions that the tuning comes close to.
RatioLockSet buildRatioLockSet(const KeyTuning& keys, const DegreeSelection& selection);

TuningRatios buildTuningRatios(const KeyTuning& keys);
PitchSet buildPitchSet(const KeyTuning& keys);

// An empty set stands for equal temperament.
PitchGrid buildPitchGrid(const RatioLockSet& lockSet);

}  // namespace virela

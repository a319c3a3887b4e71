#pragma once

#include <array>

#include "model/Lanes.h"
#include "model/Limits.h"

// The members of the state JSON that come in pairs.
namespace virela {

inline constexpr std::array<const char*, kSideCount> kSavedSideKeys{"snapshotADsp", "snapshotBDsp"};
inline constexpr std::array<const char*, kFilterCount> kFilterLockKeys{"filterLockA", "filterLockB"};
inline constexpr std::array<const char*, kLfoCount> kLfoKeys{"lfo1", "lfo2"};
inline constexpr std::array<const char*, kMorphLaneCount> kLaneViewKeys{"ratioSeq", "seqLane1"};
inline constexpr std::array<const char*, kMorphLaneCount> kLiveLaneKeys{"lane0", "lane1"};

}  // namespace virela

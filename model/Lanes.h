#pragma once

#include <array>

namespace virela {

inline constexpr int kLaneCount = 3;       // the third is stored and reported, but nothing plays it
inline constexpr int kMorphLaneCount = 2;  // the lanes that snapshots carry
inline constexpr int kMaxLaneSteps = 8;

inline constexpr float kMinLaneRate = 0.1f;  // steps per second
inline constexpr float kMaxLaneRate = 50.0f;
inline constexpr int kMaxLaneDelayMul = 64;

enum class LaneRunMode : int { Free, NoteTrigger, KeyTrigger, TempoSync };
inline constexpr int kLaneRunModeCount = 4;

// What the second lane drives.
enum class LaneTarget : int { Fm, Fold, CutoffA, CutoffB, Morph };
inline constexpr int kLaneTargetCount = 5;

struct SyncDivision {
    const char* name;
    double beats;
};

// The triplets are five-digit decimals rather than exact thirds; saved sounds are timed on these.
// clang-format off
inline constexpr std::array<SyncDivision, 19> kSyncDivisions{{
    {"1/32", 0.125}, {"1/32D", 0.1875}, {"1/32T", 0.08333},
    {"1/16", 0.25}, {"1/16D", 0.375}, {"1/16T", 0.16667},
    {"1/8", 0.5}, {"1/8D", 0.75}, {"1/8T", 0.33333},
    {"1/4", 1.0}, {"1/4D", 1.5}, {"1/4T", 0.66667},
    {"1/2", 2.0}, {"1/2D", 3.0}, {"1/2T", 1.33333},
    {"1 bar", 4.0}, {"2 bar", 8.0}, {"4 bar", 16.0}, {"8 bar", 32.0}}};
// clang-format on
inline constexpr int kSyncDivisionCount = static_cast<int>(kSyncDivisions.size());
inline constexpr int kDefaultSyncDivision = 9;  // a quarter note

}  // namespace virela

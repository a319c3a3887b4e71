/*
 * Fixes the numbering of the modulation matrix: which number means which source or target, what
 * each is called, and which parameters belong to each slot. A slot's source and target parameters
 * hold these enum numbers, and the same numbers index the name tables. The enums, the counts and
 * the names must therefore change together, and existing entries must keep their places.
 */
#pragma once

#include <array>

#include "model/Limits.h"
#include "model/Parameters.h"

namespace virela {

// The numbers of sources and targets are the values of the slot parameters, so saved sounds depend on them.
enum class ModSource : int {
    None,
    Lfo1,
    Lfo2,
    Env1,
    Env2,
    Velocity,
    Pressure,
    Slide,
    Motion1,
    Motion2,
    Modulator,
    Env3,
    Key,
    Random,
    Motion1Step1,  // and the lane's seven other steps
    // Motion1Step1 is 14, so its eight steps take 14 to 21 and this one starts at 22.
    Motion2Step1 = Motion1Step1 + 8,
};
// The second lane's steps end at 29, so the count is written out by hand; the last enumerator does
// not give it.
inline constexpr int kModSourceCount = 30;

enum class ModTarget : int {
    None,
    CutoffA,
    CutoffB,
    Fold,
    Ratio,
    Fm,
    FoldBias,
    Feedback,
    Shape,
    FoldCharacter,
    Noise,
    PitchRest,
    PitchDepth,
    Env1Decay,
    Env2Decay,
    Env3Decay,
    ResonanceA,
    ResonanceB,
    AnalogOsc2Wave,
    AnalogOsc2Ratio,
    AnalogOsc2Level,
    AnalogRing,
    AnalogCrossFm,
    AnalogDetune,
    Slot1Amount,  // and the amounts of the fifteen other slots
    // Slot1Amount is 24 and the sixteen slots run to 39, so this is 40. Changing kModSlotCount
    // would renumber this target and all that follow.
    LpgTone = Slot1Amount + kModSlotCount,
    LpgResponse,
    LpgRing,
    RatioSteps,
    Env1Attack,
    Env2Attack,
    Env3Attack,
    Env1Sustain,
    Env2Sustain,
    Env3Sustain,
    Env1Release,
    Env2Release,
    Env3Release,
    Level,
    DriveA,
    DriveB,
    SatA,
    SatB,
};
inline constexpr int kModTargetCount = 58;

// The morph sides on which a slot is live.
enum class ModSide : int { Both, OnlyA, OnlyB };

constexpr int indexOf(ModSource source) { return static_cast<int>(source); }
constexpr int indexOf(ModTarget target) { return static_cast<int>(target); }

// clang-format off
inline constexpr std::array<const char*, kModSourceCount> kModSourceNames{
    "none", "LFO1", "LFO2", "ENV1", "ENV2", "velocity", "pressure", "slide", "motion 1", "motion 2", "modulator",
    "ENV3", "key", "random",
    "motion 1 step 1", "motion 1 step 2", "motion 1 step 3", "motion 1 step 4",
    "motion 1 step 5", "motion 1 step 6", "motion 1 step 7", "motion 1 step 8",
    "motion 2 step 1", "motion 2 step 2", "motion 2 step 3", "motion 2 step 4",
    "motion 2 step 5", "motion 2 step 6", "motion 2 step 7", "motion 2 step 8"};

// Must follow the order of ModTarget. A missing entry would still compile and leave a null pointer
// at the end, while a swapped one would mislabel a target.
inline constexpr std::array<const char*, kModTargetCount> kModTargetNames{
    "none", "cutoff A", "cutoff B", "fold", "ratio", "FM", "fold bias", "feedback", "shape", "fold character", "noise",
    "pitch rest", "pitch depth", "ENV1 decay", "ENV2 decay", "ENV3 decay", "resonance A", "resonance B",
    "analog osc 2 wave", "analog osc 2 ratio", "analog osc 2 level", "analog ring", "analog cross FM", "analog detune",
    "slot 1 amount", "slot 2 amount", "slot 3 amount", "slot 4 amount", "slot 5 amount", "slot 6 amount",
    "slot 7 amount", "slot 8 amount", "slot 9 amount", "slot 10 amount", "slot 11 amount", "slot 12 amount",
    "slot 13 amount", "slot 14 amount", "slot 15 amount", "slot 16 amount",
    "LPG tone", "LPG response", "LPG ring", "ratio steps", "ENV1 attack", "ENV2 attack", "ENV3 attack",
    "ENV1 sustain", "ENV2 sustain", "ENV3 sustain", "ENV1 release", "ENV2 release", "ENV3 release",
    "level", "drive A", "drive B", "sat A", "sat B"};
// clang-format on

// The parameters of one slot of the modulation matrix.
struct ModSlotParams {
    // Parameter ids, not the values that the slot holds.
    int source, target, amount, way, side, offset;
};

// Slots count from 0 to kModSlotCount - 1, and the number is not checked. Source, target and
// amount lie interleaved in threes, while way, side and offset each form a run of their own. Slot
// 2 thus has its source at kParamMod1Source + 6 and its way at kParamMod1Way + 2, so the parameter
// rows must keep this layout.
constexpr ModSlotParams modSlotParams(int slot) {
    return {kParamMod1Source + 3 * slot, kParamMod1Target + 3 * slot, kParamMod1Amount + 3 * slot,
            kParamMod1Way + slot,        kParamMod1Side + slot,       kParamMod1Offset + slot};
}

// Stops the build when a target is added or removed without updating the count.
static_assert(indexOf(ModTarget::SatB) == kModTargetCount - 1);

}  // namespace virela

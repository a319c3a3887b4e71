/*
 * Holds the tables by which the voice stage treats its sections and filters alike. One row ties a
 * section's base control to its matrix target, expression target and dedicated lane, and gives the
 * law by which modulation moves it. The rows carry no section name and are found by position, so
 * their order has to match the Section enumeration. The filter table in turn refers to sections
 * for the cutoffs and pairs each remaining control with its target. isEnvelope() relies on order
 * as well: every source from Env1 onwards counts as an envelope.
 */
#pragma once

#include <array>

#include "base/EnumArray.h"
#include "model/Modulation.h"
#include "voice/BlockInputs.h"
#include "voice/ExpressionBlocks.h"

namespace virela {

// How modulation reaches one section.
struct SectionSpec {
    ParamId param;
    // The unmodulated value, to which the summed terms are added or by which the product of the
    // factors is multiplied.
    BlockControl control;
    // The matrix and the lane cables both write here, in units of the span.
    ModTarget target;
    ExpressionTarget expression;
    ParamId laneSource, laneStart, laneEnd;  // its dedicated lane, which only a kit pad can still set
    // A modulation of 0.5 adds 3.5 to the fold, whose span is 7, but raises a ratio by 2.5
    // octaves, a factor of about 5.66.
    float span;                              // what a modulation of 1 moves it by
    bool inOctaves;                          // the span is in octaves, and the modulation a factor
};

// 16 / 0.5 = 32 = 2^5, so a modulation of 1 crosses the whole range.
inline constexpr float kRatioOctaves = 5.0f;         // 0.5 to 16
// The base-2 logarithm of 20000 / 20 = 1000.
inline constexpr float kCutoffOctaves = 9.9657843f;  // 20 Hz to 20 kHz

// clang-format off
inline constexpr EnumArray<Section, SectionSpec> kSections{{{
    {kParamRatio, BlockControl::Ratio, ModTarget::Ratio, ExpressionTarget::Ratio,
     kParamModSrcRatio, kParamModRatioStart, kParamModRatioEnd, kRatioOctaves, true},
    {kParamFold, BlockControl::Fold, ModTarget::Fold, ExpressionTarget::Fold,
     kParamModSrcFold, kParamModFoldStart, kParamModFoldEnd, 7.0f, false},
    {kParamCutoffA, BlockControl::CutoffA, ModTarget::CutoffA, ExpressionTarget::CutoffA,
     kParamModSrcCutA, kParamModCutoffAStart, kParamModCutoffAEnd, kCutoffOctaves, true},
    {kParamCutoffB, BlockControl::CutoffB, ModTarget::CutoffB, ExpressionTarget::CutoffB,
     kParamModSrcCutB, kParamModCutoffBStart, kParamModCutoffBEnd, kCutoffOctaves, true},
    {kParamFoldBias, BlockControl::FoldBias, ModTarget::FoldBias, ExpressionTarget::FoldBias,
     kParamModSrcFoldBias, kParamModFoldBiasStart, kParamModFoldBiasEnd, 2.0f, false},
    {kParamFeedback, BlockControl::Feedback, ModTarget::Feedback, ExpressionTarget::Feedback,
     kParamModSrcFeedback, kParamModFeedbackStart, kParamModFeedbackEnd, 1.0f, false},
    {kParamShape, BlockControl::Shape, ModTarget::Shape, ExpressionTarget::Shape,
     kParamModSrcShape, kParamModShapeStart, kParamModShapeEnd, 1.0f, false},
    {kParamFMIndex, BlockControl::Fm, ModTarget::Fm, ExpressionTarget::Fm,
     kParamModSrcFM, kParamModFMStart, kParamModFMEnd, 0.2f, false},
    {kParamFoldChar, BlockControl::FoldCharacter, ModTarget::FoldCharacter, ExpressionTarget::FoldCharacter,
     kParamModSrcFoldChar, kParamModFoldCharStart, kParamModFoldCharEnd, 1.0f, false},
    {kParamNoiseMix, BlockControl::NoiseMix, ModTarget::Noise, ExpressionTarget::Noise,
     kParamModSrcNoise, kParamModNoiseStart, kParamModNoiseEnd, 1.0f, false},
}}};
// clang-format on

// A control that only the matrix modulates.
struct RangedControl {
    BlockControl control;
    ModTarget target;
    // Supplies the limits: a modulation of 1 moves the control by the parameter's whole range, and
    // the sum is clamped to it.
    ParamId param;
};

// Where one filter finds its settings.
struct FilterSpec {
    // The cutoff is a full section, so lanes and expression reach it too, unlike resonance and
    // drive.
    Section cutoff;
    RangedControl resonance, drive;
    ValueControl keyTrack;
    ParamId type, mode, saturation;
    // Saturation has a parameter and a target but no block control, so it does not fit a
    // RangedControl.
    ModTarget saturationTarget;
};

// clang-format off
inline constexpr std::array<FilterSpec, kFilterCount> kFilters{{
    {Section::CutoffA,
     {BlockControl::ResonanceA, ModTarget::ResonanceA, kParamResonanceA},
     {BlockControl::DriveA, ModTarget::DriveA, kParamDriveA},
     ValueControl::KeyTrackA, kParamFilterTypeA, kParamFilterModeA, kParamFilterSat, ModTarget::SatA},
    {Section::CutoffB,
     {BlockControl::ResonanceB, ModTarget::ResonanceB, kParamResonanceB},
     {BlockControl::DriveB, ModTarget::DriveB, kParamDriveB},
     ValueControl::KeyTrackB, kParamFilterTypeB, kParamFilterModeB, kParamFilterSatB, ModTarget::SatB},
}};
// clang-format on

constexpr bool isEnvelope(SectionSource source) { return source >= SectionSource::Env1; }

}  // namespace virela

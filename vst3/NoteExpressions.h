#pragma once

#include <algorithm>
#include <array>

#include "base/Clap.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

// A note expression under both standards. VST3's values run from 0 to 1, CLAP's from `low` to `high`.
struct NoteExpression {
    Vst::NoteExpressionTypeID type;
    clap_note_expression clapId;
    Vst::PhysicalUITypeID movement;
    const char* title;
    const char* units;
    double low, high, rest;

    constexpr double toClap(double normalized) const { return low + (high - low) * normalized; }
    constexpr double toNormalized(double value) const { return (value - low) / (high - low); }
};

// VST3 has no type of its own for pressure.
inline constexpr Vst::NoteExpressionTypeID kPressureTypeId = Vst::kCustomStart;

inline constexpr std::array<NoteExpression, 3> kNoteExpressions{{
    {Vst::kTuningTypeID, CLAP_NOTE_EXPRESSION_TUNING, Vst::kPUIXMovement, "Tuning", "semitones", -120.0, 120.0, 0.0},
    {Vst::kBrightnessTypeID, CLAP_NOTE_EXPRESSION_BRIGHTNESS, Vst::kPUIYMovement, "Brightness", "", 0.0, 1.0, 0.5},
    {kPressureTypeId, CLAP_NOTE_EXPRESSION_PRESSURE, Vst::kPUIPressure, "Pressure", "", 0.0, 1.0, 0.0},
}};

inline const NoteExpression* findNoteExpression(Vst::NoteExpressionTypeID type) {
    const auto found = std::ranges::find(kNoteExpressions, type, &NoteExpression::type);
    return found == kNoteExpressions.end() ? nullptr : &*found;
}

}  // namespace virela::vst3

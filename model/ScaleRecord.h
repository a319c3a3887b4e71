#pragma once

#include <array>

#include "base/FixedText.h"

namespace virela {

inline constexpr int kMaxScaleDegrees = 64;
inline constexpr int kReferenceKey = 60;  // where a scale's first degree lies
inline constexpr double kReferenceHz = 261.6255653;

// A tuning: the degrees of one period, repeated over the keyboard.
struct ScaleRecord {
    std::array<double, kMaxScaleDegrees> interval{};      // ratios to the first degree
    std::array<FixedText<23>, kMaxScaleDegrees> label{};  // each degree as its source wrote it
    int count = 0;
    double period = 2.0;
    int mapSize = 12;  // keys per period
    FixedText<63> name;

    bool operator==(const ScaleRecord&) const = default;
};

enum class TuningSource : int { None, Master, Local };

// The tuning in effect, as the editor shows it.
struct TuningInfo {
    ScaleRecord scale;
    TuningSource source = TuningSource::None;

    bool valid() const { return source != TuningSource::None; }
};

}  // namespace virela

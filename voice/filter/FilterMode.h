#pragma once

#include "dsp/Block64.h"

namespace virela {

enum class FilterType : int { StateVariable, Ladder };
enum class FilterMode : int { LowPass, HighPass, BandPass, Notch };

// The range of a cutoff, in cycles per sample.
inline constexpr float kLowestCutoff = 1e-4f, kHighestCutoff = 0.49f;

struct FilterCode {
    FilterType type = FilterType::StateVariable;
    FilterMode mode = FilterMode::LowPass;
    bool operator==(const FilterCode&) const = default;
};

// A filter whose mode differs between the two sides.
struct FilterModeMorph {
    bool morphing = false;
    int mode = 0;  // the one that the applied parameter names
    int modeA = 0, modeB = 0;
    float mix = 0.0f;
};

// The output that a filter gives over one block: one mode, or a blend of two.
struct ModeBlend {
    FilterMode from = FilterMode::LowPass, to = FilterMode::LowPass;
    Block64 amount;  // 0 is `from`; unused while the two are the same

    bool morphing() const { return from != to; }
};

}  // namespace virela

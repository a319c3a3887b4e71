#pragma once

#include "dsp/Block64.h"

namespace virela {

// Both fold models are this many samples late, folding or not, so that either can take over from the other.
inline constexpr int kFoldLatency = 18;

// How strongly the matrix leads the oscillator's modulator to each control, at audio rate.
struct ModulatorAmounts {
    Block64 fold, bias, character;
};

// The controls of both fold models, each with all its modulation applied but not clamped.
struct FoldInputs {
    const Block64& fold;
    const Block64& bias;
    const Block64& character;
    const Block64& frequency;           // Hz
    float foldScale;                    // 1 plus the key's own deviation
    const ModulatorAmounts* modulator;  // null while the modulator is not routed
};

}  // namespace virela

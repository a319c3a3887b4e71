/*
 * Starts every section at its applied parameter value and lets modulation move it within that
 * parameter's range. FM is tracked twice, in `values_` and in the wider `fmWide_`, and the gap
 * between the two is the overflow. The knob positions are worked out from both.
 */
#include "engine/control/GlobalValues.h"

#include <cmath>

#include "dsp/Math.h"

namespace virela {

GlobalValues::GlobalValues(const ParamValues& applied)
    : fmWide_(clampToParamRange(kParamFMIndex, applied[kParamFMIndex])) {
    for (const Section section : kAll<Section>) values_[section] = applied[kSections[section].param];
}

void GlobalValues::modulate(Section section, double amount) {
    const SectionSpec& spec = kSections[section];
    const double move = spec.span * amount;
    double& value = values_[section];
    // In octaves, a span of 2 and an amount of 0.5 double the value; otherwise the move is added.
    value = clampToParamRange(spec.param, spec.inOctaves ? value * std::exp2(move) : value + move);
    if (section == Section::Fm) fmWide_ = clamp01(fmWide_ + move);
}

double GlobalValues::fmOverflow() const {
    // Clamped again, since the constructor stores the applied value as it comes.
    return std::max(fmWide_ - clampToParamRange(kParamFMIndex, values_[Section::Fm]), 0.0);
}

KnobPositions GlobalValues::knobPositions(bool kitMode) const {
    const auto position = [this](Section section) {
        return static_cast<float>(clamp01(paramToNormalized(kSections[section].param, values_[section])));
    };
    // Counted in widths of the FM range, so an overflow of twice the range adds 2 and takes the
    // position past 1.
    const double fmPastRange = kitMode ? 0.0 : fmOverflow() / paramSpecs[kParamFMIndex].range();
    return {.ratio = position(Section::Ratio),
            .fold = position(Section::Fold),
            .fm = position(Section::Fm) + static_cast<float>(fmPastRange),
            .foldBias = position(Section::FoldBias),
            .feedback = position(Section::Feedback),
            .shape = position(Section::Shape),
            .noiseMix = position(Section::Noise),
            .foldCharacter = position(Section::FoldCharacter)};
}

}  // namespace virela

#pragma once

#include <array>
#include <optional>

#include "base/EnumArray.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/stage/Sections.h"

namespace virela {

// By `LaneTarget`.
inline constexpr std::array<Section, kLaneCableCount> kLaneCableSections{Section::Fm, Section::Fold, Section::CutoffA,
                                                                         Section::CutoffB};

constexpr std::optional<Section> sectionOf(ModTarget target) {
    for (const Section section : kAll<Section>)
        if (kSections[section].target == target) return section;
    return std::nullopt;
}

// The sections' values for all voices, on their way from the parameters through the engine's modulation.
class GlobalValues {
public:
    explicit GlobalValues(const ParamValues& applied = paramDefaults);

    double operator[](Section section) const { return values_[section]; }
    const EnumArray<Section, double>& all() const { return values_; }

    // An amount of 1 moves the value by the section's span, within its parameter's range.
    void modulate(Section section, double amount);
    void setRatio(double ratio) { values_[Section::Ratio] = ratio; }

    // Modulation may take FM past its parameter's range, up to five times as far.
    double fmOverflow() const;

    // All but the cutoffs, which are shown after their smoothing.
    KnobPositions knobPositions(bool kitMode) const;

private:
    EnumArray<Section, double> values_;
    double fmWide_;
};

}  // namespace virela

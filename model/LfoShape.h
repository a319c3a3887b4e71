#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/FixedText.h"
#include "model/Limits.h"

namespace virela {

// A drawn LFO cycle: a line through 2 to 64 points, or no points at all.
struct LfoShape {
    static constexpr int kMaxPoints = 64;

    struct Point {
        float x = 0.0f;      // 0..1, never decreasing
        float y = 0.0f;      // 0..1
        float curve = 0.0f;  // -1..1, the bend of the segment that starts here

        bool operator==(const Point&) const = default;
    };

    bool drawn = false;  // it replaces the built-in pattern; otherwise it is only kept
    int pointCount = 0;
    FixedText<12> name;
    std::array<Point, kMaxPoints> points{};

    // The word for the first rule that the shape breaks, if any.
    std::optional<std::string_view> validate() const;

    bool operator==(const LfoShape&) const = default;
};

using LfoShapeSet = std::array<LfoShape, kLfoCount * kSideCount>;

constexpr int lfoShapeIndex(int lfo, int side) { return lfo * kSideCount + side; }

}  // namespace virela

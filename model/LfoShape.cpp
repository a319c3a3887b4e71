/*
 * Checks a drawn LFO cycle point by point and gives a word for the first broken rule, or nothing
 * if the shape is sound.
 */
#include "model/LfoShape.h"

#include <cmath>

namespace virela {

std::optional<std::string_view> LfoShape::validate() const {
    // Having no points is fine only while the shape is not drawn.
    if (pointCount == 0 && !drawn) return std::nullopt;
    if (pointCount < 2 || pointCount > kMaxPoints) return "points";
    if (points[0].x != 0.0f || points[pointCount - 1].x != 1.0f) return "x ends";
    for (int i = 0; i < pointCount; ++i) {
        const auto [x, y, curve] = points[i];
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(curve)) return "number";
        if (y < 0.0f || y > 1.0f) return "y";
        if (curve < -1.0f || curve > 1.0f) return "curve";
        if (i >= 1 && x < points[i - 1].x) return "x order";
        // As x never decreases, equality with the point two back means three share it; two may,
        // which makes a vertical jump.
        if (i >= 2 && x == points[i - 2].x) return "three on one x";
    }
    return std::nullopt;
}

}  // namespace virela

/*
 * Snaps a ratio to a small ascending set, or counts through that set by degree, repeating it by
 * powers of the period. Distances are linear, and on a tie the candidate tried first wins.
 * Snapping treats a period of 1 or less as no repetition.
 */
#include "model/RatioLockSet.h"

#include <cmath>
#include <limits>
#include <span>

#include "base/Saturate.h"
#include "model/Parameters.h"

namespace virela {

double RatioLockSet::snapRatioToLock(double ratio) const {
    if (period <= 1.0) return ratios[nearestRatioIndex(ratio)];

    const ParamSpec& range = paramSpecs[kParamRatio];
    const double octaves = std::log2(ratio);
    const double periodOctaves = std::log2(period);
    double best = ratios[0];
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double entry : std::span(ratios).first(count)) {
        if (entry <= 0.0) continue;
        const double nearestPeriod = std::round((octaves - std::log2(entry)) / periodOctaves);
        // Rounding in octaves can miss the copy that is linearly nearest: entry 1, period 2 and
        // ratio 1.45 round to 2, yet 1 is closer.
        for (const double step : {-1.0, 0.0, 1.0}) {
            const double candidate = std::pow(period, nearestPeriod + step) * entry;
            const double distance = std::abs(candidate - ratio);
            if (candidate >= range.min && candidate <= range.max && distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

int RatioLockSet::nearestRatioIndex(double ratio) const {
    int nearest = 0;
    for (int i = 1; i < count; ++i)
        if (std::abs(ratios[i] - ratio) < std::abs(ratios[nearest] - ratio)) nearest = i;
    return nearest;
}

double RatioLockSet::ratioLockDegreeRatio(double degree) const {
    if (count <= 0) return 0.0;
    const int whole = saturateCast<int>(std::floor(degree + 0.5));
    // Floored division keeps negative degrees in order: with three ratios, degree -1 is the last
    // one divided by the period.
    const double ratio = std::pow(period, floorDiv(whole, count)) * ratios[floorMod(whole, count)];
    // A period of 0 gives infinity below the set, which becomes 0 here.
    return finiteOr(ratio, 0.0);
}

double RatioLockSet::ratioLockSemitones(double degree) const {
    const double ratio = ratioLockDegreeRatio(degree);
    return ratio > 0.0 && ratios[0] > 0.0 ? 12.0 * (std::log2(ratio) - std::log2(ratios[0])) : 0.0;
}

}  // namespace virela

/*
 * Tells whether a new selection of scale degrees merely drops picks that the tuning does not
 * offer. The tuning is first turned into the list of ratios the page works with, each current pick
 * missing from the new selection is tested against that list, and what remains must then add
 * nothing new.
 */
#include "plugin/commands/DegreeCleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberText.h"

namespace virela {
namespace {

constexpr double kLowestRatio = 0.5;
constexpr double kHighestRatio = 16.0;
constexpr int kEqualDegrees = 12;

// The ratios as the page has them, which is through the feed's twelve decimals.
std::vector<double> ratiosOnThePage(const TuningInfo& tuning) {
    std::vector<double> ratios;
    if (!tuning.valid()) {
        // Without a valid tuning the ratios are those of twelve equal steps, so degree 7 gives
        // 2^(7/12), about 1.498.
        for (int degree = 0; degree < kEqualDegrees; ++degree)
            ratios.push_back(std::exp2(degree / double{kEqualDegrees}));
        return ratios;
    }
    for (int degree = 0; degree < std::min(tuning.scale.count, kMaxScaleDegrees); ++degree)
        ratios.push_back(parseNumber(formatFixed(tuning.scale.interval[degree], 12)).value_or(0.0));
    return ratios;
}

bool isOffered(DegreePick pick, std::span<const double> ratios) {
    if (pick.octave != 0 || pick.degree < 0 || pick.degree >= std::ssize(ratios)) return false;
    const double ratio = ratios[pick.degree];
    const auto looksSame = [text = formatFixed(ratio, 6)](double other) { return formatFixed(other, 6) == text; };
    // The root is offered whatever its ratio. Another degree must lie within the limits and differ
    // from every earlier one at six decimals: after 1.5, a ratio of 1.5000001 also reads 1.500000
    // and is not offered.
    return pick.degree == 0 || (ratio >= kLowestRatio && ratio <= kHighestRatio &&
                                std::ranges::none_of(ratios.first(pick.degree), looksSame));
}

bool contains(std::span<const DegreePick> picks, DegreePick pick) {
    return std::ranges::find(picks, pick) != picks.end();
}

}  // namespace

// With twelve equal degrees, going from degrees 0, 7 and 14 to 0 and 7 gives true, as 14 is out of
// range. Dropping 7 as well gives false, since it is still offered.
bool degreesMatchScale(std::span<const DegreePick> current, std::span<const DegreePick> next,
                       const TuningInfo& tuning) {
    const std::vector<double> ratios = ratiosOnThePage(tuning);
    if (ratios.size() < 2) return false;

    bool droppedAny = false;
    for (const DegreePick pick : current) {
        if (contains(next, pick)) continue;
        if (isOffered(pick, ratios)) return false;
        droppedAny = true;
    }
    // A lone default pick is accepted even if the current selection lacks it.
    const bool rootAlone = next.size() == 1 && next[0] == DegreePick{};
    return droppedAny &&
           (rootAlone || std::ranges::all_of(next, [&](DegreePick pick) { return contains(current, pick); }));
}

}  // namespace virela

/*
 * Inverts `paramValueText` by search: it formats the parameter at 2001 evenly spaced values and
 * compares the results with what was typed. An equal label wins. Otherwise the text is read as a
 * number with a unit, the nearest shown number is found in the scan, refined by bisection and
 * centred in the stretch of values that show it. Where the parameter shows no numbers, a whole
 * number is taken as a value in its plain range.
 */
#include "plugin/host/TypedValue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "base/Text.h"
#include "plugin/host/ParamTexts.h"

namespace virela {
namespace {

constexpr int kLastPosition = 2000;  // the texts are scanned at this many steps over the range
constexpr double kStep = 1.0 / kLastPosition;
// Bisection starts from at most two steps, 0.001; 40 halvings bring that to about 1e-15, close to
// the resolution of a double near 1.
constexpr int kBisections = 40;

// Keys are in the form that `lowerNoSpaces` produces. "2k" becomes 2000 and "250 ms" becomes 0.25,
// so typed and shown numbers compare on one scale.
constexpr std::pair<std::string_view, double> kUnits[] = {{"k", 1000.0}, {"khz", 1000.0}, {"ms", 0.001}, {"hz", 1.0},
                                                          {"s", 1.0},    {"%", 1.0},      {"db", 1.0},   {"st", 1.0},
                                                          {"x", 1.0},    {"c", 1.0},      {"ct", 1.0}};

constexpr double valueAtPosition(std::ptrdiff_t position) { return static_cast<double>(position) / kLastPosition; }

std::string lowerNoSpaces(std::string_view text) {
    std::string lower = toLower(text);
    std::erase_if(lower, [](char c) { return kWhitespace.find(c) != std::string_view::npos; });
    return lower;
}

struct Quantity {
    double number;
    std::string unit;
};

std::optional<Quantity> splitUnit(std::string_view text) {
    std::size_t used = 0;
    const std::optional<double> number = parseNumber(text, &used);
    // Infinity and NaN are refused because the distance comparisons of the search could not rank
    // them.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return Quantity{*number, lowerNoSpaces(text.substr(used))};
}

// Times come out in seconds and frequencies in Hz.
std::optional<double> parseValueWithUnit(std::string_view text, bool bareIsMilliseconds = false) {
    const std::optional<Quantity> quantity = splitUnit(text);
    if (!quantity) return std::nullopt;
    // Only a number without a unit is affected by the flag: "250" means 0.25 s for a parameter
    // that shows milliseconds.
    if (quantity->unit.empty()) return quantity->number * (bareIsMilliseconds ? 0.001 : 1.0);
    for (const auto& [unit, factor] : kUnits)
        if (unit == quantity->unit) return quantity->number * factor;
    // An unknown unit rejects the whole text, so a label that merely begins with digits does not
    // pass as a number.
    return std::nullopt;
}

// The ends of the range stand for the stretches that touch them; any other stretch is met in its middle.
double centreOf(double low, double high) { return low <= 0.0 ? 0.0 : high >= 1.0 ? 1.0 : (low + high) / 2; }

// Keeps a reference to `live`, which must outlive the search.
class TextSearch {
public:
    TextSearch(int index, const ParamValues& live) : index_(index), live_(live) {
        for (int position = 0; position <= kLastPosition; ++position)
            texts_.push_back(paramValueText(index, valueAtPosition(position), live));
    }

    bool showsMilliseconds() const {
        // One text in ms is enough, even if the upper part of the range reads in seconds.
        return std::ranges::any_of(texts_, [](const std::string& text) {
            const std::optional<Quantity> quantity = splitUnit(text);
            return quantity && quantity->unit == "ms";
        });
    }

    std::optional<double> findLabel(std::string_view typed) const {
        const auto matches = [label = lowerNoSpaces(typed)](const std::string& text) {
            return lowerNoSpaces(text) == label;
        };
        const auto first = std::ranges::find_if(texts_, matches);
        if (first == texts_.end()) return std::nullopt;
        // Only the first unbroken run of equal texts counts. A label shown from position 500 to
        // 999 gives (0.25 + 0.4995) / 2 = 0.37475.
        const auto last = std::find_if_not(first, texts_.end(), matches) - 1;
        return centreOf(valueAtPosition(first - texts_.begin()), valueAtPosition(last - texts_.begin()));
    }

    // Nothing when no text of the parameter is a number.
    std::optional<double> findNumber(double wanted) const {
        const std::optional<int> position = nearestPosition(wanted);
        if (!position) return std::nullopt;
        const double found = refine(*position, wanted);
        return centreOf(findValueForText(found, -1), findValueForText(found, +1));
    }

private:
    std::optional<double> shownAt(double value) const {
        return parseValueWithUnit(paramValueText(index_, value, live_));
    }

    std::optional<int> nearestPosition(double wanted) const {
        std::optional<int> nearest;
        double nearestDistance = 0.0;
        for (int position = 0; position <= kLastPosition; ++position) {
            const std::optional<double> shown = parseValueWithUnit(texts_[position]);
            // Texts that are not numbers are skipped, and on equal distance the lower position
            // stays.
            if (!shown || (nearest && std::abs(*shown - wanted) >= nearestDistance)) continue;
            nearest = position;
            nearestDistance = std::abs(*shown - wanted);
        }
        return nearest;
    }

    // Where the scan is coarser than the text, as at the low end of a cutoff, the wanted number lies between two steps.
    double refine(int position, double wanted) const {
        double low = valueAtPosition(std::max(position - 1, 0));
        double high = valueAtPosition(std::min(position + 1, kLastPosition));
        std::optional<double> atLow = shownAt(low);
        std::optional<double> atHigh = shownAt(high);
        // Without two different numbers around `wanted` there is nothing to bisect, so the scanned
        // position stands. This also covers numbers beyond the range.
        if (!atLow || !atHigh || atLow == atHigh || wanted < std::min(*atLow, *atHigh) ||
            wanted > std::max(*atLow, *atHigh))
            return valueAtPosition(position);

        const bool rising = atLow < atHigh;
        for (int step = 0; step < kBisections; ++step) {
            const double middle = (low + high) / 2;
            const std::optional<double> atMiddle = shownAt(middle);
            if (!atMiddle) break;
            // Keeps `wanted` between `atLow` and `atHigh`, whether the shown numbers rise or fall.
            const bool wantedIsAbove = rising ? *atMiddle < wanted : *atMiddle > wanted;
            (wantedIsAbove ? low : high) = middle;
            (wantedIsAbove ? atLow : atHigh) = atMiddle;
        }
        // The two ends now show neighbouring numbers. If they are 20.1 and 20.2, a typed 20.14
        // takes the 20.1 side.
        return std::abs(*atLow - wanted) <= std::abs(*atHigh - wanted) ? low : high;
    }

    // The farthest value in one direction that shows the same number as `start`.
    double findValueForText(double start, int direction) const {
        const std::optional<double> shown = shownAt(start);
        double outside = start + direction * kStep;
        for (; outside >= 0.0 && outside <= 1.0 && shownAt(outside) == shown; outside += direction * kStep)
            start = outside;
        // The walk left the range, so its very end is tried, which the whole steps may have jumped
        // over.
        if (const double end = std::clamp(outside, 0.0, 1.0); end != outside)
            return shownAt(end) == shown ? end : start;

        // Throughout, `start` shows the number and `outside` does not, so the two close in on the
        // edge between them.
        for (int step = 0; step < kBisections; ++step) {
            const double middle = (start + outside) / 2;
            (shownAt(middle) == shown ? start : outside) = middle;
        }
        return start;
    }

    int index_;
    const ParamValues& live_;
    std::vector<std::string> texts_;
};

}  // namespace

std::optional<double> paramValueFromText(int index, std::string_view typed, const ParamValues& live) {
    const TextSearch search(index, live);
    // Labels go first, so a shown text can be typed back even if it also reads as a number.
    if (const std::optional<double> value = search.findLabel(typed)) return value;

    const std::optional<double> number = parseValueWithUnit(typed, search.showsMilliseconds());
    if (!number) return std::nullopt;
    if (const std::optional<double> value = search.findNumber(*number)) return value;

    // A list of labels can also be chosen from by position.
    if (!isWholeNumberIn(*number, paramSpecs[index].min, paramSpecs[index].max)) return std::nullopt;
    return paramToNormalized(index, *number);
}

}  // namespace virela

/*
 * Turns the JSON text that the page posts into plain values which own their data, so nothing
 * returned points into a parsed document. The list readers parse their text, then share one helper
 * that copies the leading numbers up to a limit. Single members are read from an object that has
 * already been parsed.
 */
#include "editor/PageMessage.h"

#include <algorithm>
#include <limits>

#include "base/Saturate.h"
#include "base/Utf8.h"
#include "model/RatioLockSet.h"
#include "model/ScaleRecord.h"

namespace virela {
namespace {

JsonItems arrayItems(const cJSON* node) { return JsonItems(cJSON_IsArray(node) ? node : nullptr); }

// Stops at the first item that gives no number or once the limit is reached, so a longer list is
// cut short: with a limit of 2, [3,1,4] gives 3 and 1.
std::vector<double> leadingNumbers(const cJSON* array, std::size_t limit) {
    std::vector<double> numbers;
    for (const cJSON* item : arrayItems(array)) {
        const auto number = jsonNumber(item);
        if (!number || numbers.size() == limit) break;
        numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace

PageMessage readPageMessage(std::string_view json) {
    const JsonPtr root = parseJson(json);
    return {textMember(root, "name"), textMember(root, "value"), numberMember(root, "value")};
}

std::string textMember(const JsonPtr& object, const char* key) {
    return toValidUtf8(jsonString(jsonMember(object.get(), key)).value_or(""));
}

double numberMember(const JsonPtr& object, const char* key) {
    const cJSON* member = jsonMember(object.get(), key);
    // A missing member or one of another type is 0, while null goes on to the next line and
    // becomes NaN.
    if (!cJSON_IsNumber(member) && !cJSON_IsNull(member)) return 0.0;
    return jsonNumber(member).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<std::vector<float>> readLaneSteps(std::string_view json) {
    const JsonPtr root = parseJson(json);
    if (!cJSON_IsArray(root.get())) return std::nullopt;
    std::vector<float> steps;
    for (const double step : leadingNumbers(root.get(), kMaxLaneSteps))
        steps.push_back(static_cast<float>(std::clamp(step, 0.0, 1.0)));
    // Only a list that is empty leaves the lane without steps, not one that begins with something else.
    if (steps.empty() && cJSON_GetArraySize(root.get()) > 0) return std::nullopt;
    return steps;
}

LaneTies readLaneTies(std::string_view json) {
    LaneTies ties;
    // The limit equals the size of the flags array, so the count cannot run past its end.
    for (const double tie : leadingNumbers(parseJson(json).get(), kMaxLaneSteps))
        ties.flags[ties.count++] = saturateCast<int>(tie) != 0;
    return ties;
}

std::vector<DegreePick> readDegreePicks(std::string_view json) {
    const JsonPtr root = parseJson(json);
    std::vector<DegreePick> picks;
    for (const cJSON* pair : arrayItems(root.get())) {
        if (!cJSON_IsArray(pair) || picks.size() == kMaxLockRatios) break;
        std::vector<double> numbers = leadingNumbers(pair, 2);
        // Pads a short pair with zeros, so [3] reads as 3 and 0.
        numbers.resize(2);
        picks.push_back({saturateCast<int>(numbers[0]), saturateCast<int>(numbers[1])});
    }
    return picks;
}

std::optional<EmbeddedTuning> readEmbeddedTuning(std::string_view json) {
    const JsonPtr root = parseJson(json);
    EmbeddedTuning tuning;
    tuning.intervals = leadingNumbers(jsonMember(root.get(), "intervals"), kMaxScaleDegrees);
    if (tuning.intervals.empty()) return std::nullopt;

    tuning.name = textMember(root, "name");
    // NaN fails this comparison too, so the default of 2.0 stands.
    if (const double period = numberMember(root, "period"); period > 1.0) tuning.period = period;
    for (const cJSON* item : arrayItems(jsonMember(root.get(), "labels")))
        if (const auto label = jsonString(item)) tuning.labels.emplace_back(*label);
    // Too few labels are dropped altogether: with 7 intervals, 9 labels are cut to 7, but 5 become
    // none.
    tuning.labels.resize(tuning.labels.size() >= tuning.intervals.size() ? tuning.intervals.size() : 0);
    return tuning;
}

}  // namespace virela

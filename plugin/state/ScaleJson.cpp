/*
 * Builds a ScaleRecord from plain lists or from the JSON object that a saved state embeds, and
 * writes that object. Both ways in cut the scale at kMaxScaleDegrees and turn a ratio that is not
 * above zero into 1.0. Ratios and period go through ExactCopies on writing and readExactNumber on
 * reading, so those two sides have to agree on the keys. The name of the file and its source
 * travel in the same object but are read separately, as a TuningOrigin.
 */
#include "plugin/state/ScaleJson.h"

#include <algorithm>
#include <cmath>

#include "plugin/state/ExactJson.h"

namespace virela {
namespace {

// A degree without a usable ratio sounds as the first degree.
double usableInterval(std::optional<double> interval) { return interval > 0.0 ? *interval : 1.0; }

}  // namespace

// The period test names isfinite as well, because NaN would pass a plain comparison with zero.
std::optional<ScaleRecord> buildScaleRecord(std::string_view name, double period, std::span<const double> intervals,
                                            std::span<const std::string> labels) {
    if (intervals.empty() || !std::isfinite(period) || period <= 0.0) return std::nullopt;
    ScaleRecord scale;
    // The minimum is taken before the cast to int, so a huge list cannot overflow it. Degrees past
    // the limit are dropped without being checked.
    scale.count = scale.mapSize = static_cast<int>(std::min<std::size_t>(intervals.size(), kMaxScaleDegrees));
    for (int degree = 0; degree < scale.count; ++degree) {
        // A ratio that is not finite refuses the whole scale, while -2.0 or 0.0 is accepted and
        // becomes 1.0.
        if (!std::isfinite(intervals[degree])) return std::nullopt;
        scale.interval[degree] = usableInterval(intervals[degree]);
        if (degree < std::ssize(labels)) scale.label[degree] = labels[degree];
    }
    // A period from just above 0 up to 1.0 is accepted but leaves the record's default: 2.0 is
    // stored, 0.5 is not.
    if (period > 1.0) scale.period = period;
    scale.name = name;
    return scale;
}

JsonPtr localTuningToJson(const ScaleRecord& scale, const TuningOrigin& origin) {
    JsonPtr document(cJSON_CreateObject());
    cJSON* object = document.get();
    const auto count = static_cast<std::size_t>(scale.count);

    ExactCopies exact;
    // The count has to lie between 0 and the size of the array, since first() does not check it.
    cJSON_AddItemToObject(object, "intervals", exact.array("intervals", std::span(scale.interval).first(count)));
    cJSON_AddItemToObject(object, "period", exact.number("period", scale.period));
    // Comes after the intervals and the period, so that the copies of both are attached.
    exact.attachTo(object);
    cJSON_AddNumberToObject(object, "scaleSize", scale.mapSize);
    cJSON* labels = cJSON_AddArrayToObject(object, "labels");
    for (const auto& label : std::span(scale.label).first(count))
        cJSON_AddItemToArray(labels, cJSON_CreateString(label.c_str()));
    cJSON_AddStringToObject(object, "name", scale.name.c_str());
    cJSON_AddStringToObject(object, "filename", origin.tuningFile.c_str());
    cJSON_AddStringToObject(object, "source", origin.tuningSource.c_str());
    return document;
}

std::optional<ScaleRecord> localTuningFromJson(const cJSON* object) {
    const cJSON* intervals = jsonMember(object, "intervals");
    const std::optional<double> period = readExactNumber(object, "period");
    if (!cJSON_IsArray(intervals) || !period) return std::nullopt;

    ScaleRecord scale;
    scale.count = std::min(cJSON_GetArraySize(intervals), kMaxScaleDegrees);
    scale.period = *period;
    const cJSON* scaleSize = jsonMember(object, "scaleSize");
    // A document without a scaleSize maps as many degrees as it has ratios.
    scale.mapSize = cJSON_IsNumber(scaleSize) ? jsonInteger(scaleSize) : scale.count;
    scale.name = jsonString(jsonMember(object, "name")).value_or("");

    const cJSON* labels = jsonMember(object, "labels");
    for (int degree = 0; degree < scale.count; ++degree) {
        // An unreadable ratio arrives as an empty optional, which compares as not above zero, so
        // it becomes 1.0 and the later degrees keep their places.
        scale.interval[degree] = usableInterval(readExactNumber(object, "intervals", degree));
        if (cJSON_IsArray(labels)) scale.label[degree] = jsonString(cJSON_GetArrayItem(labels, degree)).value_or("");
    }
    return scale;
}

// Each member replaces its own default, so an object with only a filename keeps the embedded
// source.
TuningOrigin localTuningOrigin(const cJSON* object) {
    TuningOrigin origin = TuningOrigin::embedded();
    if (const auto file = jsonString(jsonMember(object, "filename"))) origin.tuningFile = *file;
    if (const auto source = jsonString(jsonMember(object, "source"))) origin.tuningSource = *source;
    return origin;
}

}  // namespace virela

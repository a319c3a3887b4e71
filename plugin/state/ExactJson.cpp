/*
 * Writes numbers in a short visible form with the full value beside them as text, and reads back
 * whichever of the two holds. `ExactCopies` gathers the texts while a caller builds its nodes, and
 * `attachTo` has to come last to hand them over.
 */
#include "plugin/state/ExactJson.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberText.h"
#include "base/Saturate.h"

namespace virela {
namespace {

cJSON* exactText(double value) { return cJSON_CreateString(formatExact(value).c_str()); }

std::optional<double> preferCopy(const cJSON* visibleNode, const cJSON* copyNode) {
    const std::optional<double> visible = jsonNumber(visibleNode);
    const std::optional<std::string_view> text = jsonString(copyNode);
    if (!visible || !text) return visible;

    std::size_t used = 0;
    const std::optional<double> copy = parseNumber(*text, &used);
    // A visible 0.333333 accepts the copy "0.3333333333", but once it is edited to 0.5 the two
    // disagree and the visible number wins. Text after the number also spoils a copy.
    const bool valid = copy && used == text->size() && jsonRoundTrip(*copy) == jsonRoundTrip(*visible);
    return valid ? copy : visible;
}

}  // namespace

double jsonRoundTrip(double value) {
    // A whole number passes unchanged and so needs no copy.
    if (!std::isfinite(value) || value == std::floor(value)) return value;
    const double size = std::abs(value);
    return parseNumber(size < 1e-6 || size > 1e9 ? formatGeneral(value, 7) : formatFixed(value, 6)).value_or(value);
}

cJSON* ExactCopies::number(const char* key, double value) {
    const double visible = jsonRoundTrip(value);
    if (visible != value) add(key, value);
    return cJSON_CreateNumber(visible);
}

cJSON* ExactCopies::array(const char* key, std::span<const double> values) {
    // One item that loses digits stores texts for the whole array, so that an index finds the same
    // item in both.
    if (std::ranges::any_of(values, [](double value) { return jsonRoundTrip(value) != value; })) {
        cJSON* texts = cJSON_AddArrayToObject(copies_.get(), key);
        for (const double value : values) cJSON_AddItemToArray(texts, exactText(value));
    }
    cJSON* visible = cJSON_CreateArray();
    for (const double value : values) cJSON_AddItemToArray(visible, cJSON_CreateNumber(jsonRoundTrip(value)));
    return visible;
}

cJSON* ExactCopies::floatArrayToJson(const char* key, std::span<const float> values) {
    return array(key, std::vector<double>(values.begin(), values.end()));
}

void ExactCopies::add(const char* key, double value) { cJSON_AddItemToObject(copies_.get(), key, exactText(value)); }

void ExactCopies::attachTo(cJSON* object) {
    // Removed even if no new copies follow, so that no stale ones stay behind. `release` empties
    // the collector, which therefore serves one object.
    cJSON_DeleteItemFromObject(object, kExactKey);
    if (copies_ && copies_->child) setJsonMember(object, kExactKey, copies_.release());
}

std::optional<double> readExactNumber(const cJSON* object, const char* key) {
    return preferCopy(jsonMember(object, key), jsonMember(jsonMember(object, kExactKey), key));
}

std::optional<double> readExactNumber(const cJSON* object, const char* key, int index) {
    return preferCopy(cJSON_GetArrayItem(jsonMember(object, key), index),
                      cJSON_GetArrayItem(jsonMember(jsonMember(object, kExactKey), key), index));
}

int jsonInteger(const cJSON* node) {
    return cJSON_IsNumber(node) ? saturateCast<int>(node->valuedouble) : cJSON_IsTrue(node) ? 1 : 0;
}

std::size_t endOfJsonString(std::string_view text, std::size_t start) {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '"') return i + 1;
        // Skips the escaped character, so `\"` does not end the string.
        if (text[i] == '\\') ++i;
    }
    return text.size();
}

}  // namespace virela

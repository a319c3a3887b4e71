#include "plugin/undo/StateComparison.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Json.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/StateBlob.h"
#include "plugin/undo/ViewSettings.h"

namespace virela {
namespace {

// A load counts itself in "loadGen", so loading the sound that is already there would otherwise differ from it.
constexpr std::array kOtherIgnoredKeys{"presetModified", "windowWidth", "windowHeight", "windowChosen", "loadGen"};

// The length of `"key":` if the text starts with it, else 0.
std::size_t keyLength(std::string_view text, std::string_view key) {
    const bool found =
        text.starts_with('"') && text.substr(1).starts_with(key) && text.substr(1 + key.size()).starts_with("\":");
    return found ? key.size() + 3 : 0;
}

std::size_t endOfValue(std::string_view text, std::size_t start) {
    if (start < text.size() && text[start] == '"') return endOfJsonString(text, start);
    return std::min(text.find_first_of(",}", start), text.size());
}

// The length of the member that the text starts with, if it is one that does not count; else 0.
std::size_t ignoredMemberLength(std::string_view text) {
    if (!text.starts_with('"')) return 0;
    if (const std::size_t start = keyLength(text, "__seq"))
        return std::min(text.find_first_not_of("0123456789+-.Ee", start), text.size());

    using Keys = std::span<const char* const>;
    for (const Keys keys : {Keys(kViewKeys), Keys(kPresetIdentityKeys), Keys(kOtherIgnoredKeys)})
        for (const char* key : keys)
            if (const std::size_t start = keyLength(text, key)) return endOfValue(text, start);
    return 0;
}

// Whether both are objects whose members pair up in order, with equal keys and values that `same` accepts.
template <typename Same>
bool membersMatch(const cJSON* a, const cJSON* b, Same same) {
    if (!cJSON_IsObject(a) || !cJSON_IsObject(b)) return false;
    for (a = a->child, b = b->child; a && b; a = a->next, b = b->next)
        if (std::string_view(a->string) != b->string || !same(std::string_view(a->string), a, b)) return false;
    return !a && !b;
}

// The page prints a value in full or to six decimals, depending on where it last came from.
bool sameNumber(double a, double b) {
    constexpr double kRounding = 1e-6;
    return std::abs(a - b) <= kRounding * std::max({1.0, std::abs(a), std::abs(b)});
}

// Equal texts, but numbers that only rounding sets apart count as equal.
bool sameValue(const cJSON* a, const cJSON* b) {
    if (cJSON_IsNumber(a) && cJSON_IsNumber(b)) return sameNumber(a->valuedouble, b->valuedouble);
    const bool objects = cJSON_IsObject(a) && cJSON_IsObject(b);
    if (!objects && !(cJSON_IsArray(a) && cJSON_IsArray(b))) return printJson(a) == printJson(b);
    for (a = a->child, b = b->child; a && b; a = a->next, b = b->next)
        if ((objects && std::string_view(a->string) != b->string) || !sameValue(a, b)) return false;
    return !a && !b;
}

bool sidesMatch(const cJSON* a, const cJSON* b, int side, const PushedSnapshotParams& pushed) {
    return membersMatch(a, b, [&](std::string_view key, const cJSON* x, const cJSON* y) {
        const int index = paramIndexByName(key);
        return key == kExactKey || (index >= 0 && pushed[side * kParamCount + index]) || sameValue(x, y);
    });
}

}  // namespace

bool stateBlobsEqual(std::string_view a, std::string_view b) {
    const auto lengthFieldA = stateJsonLengthOffset(a);
    const auto lengthFieldB = stateJsonLengthOffset(b);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (i == lengthFieldA && j == lengthFieldB) {
            i += sizeof(std::uint32_t);
            j += sizeof(std::uint32_t);
            continue;
        }
        if (a[i] != b[j]) return false;
        const std::size_t ignoredA = ignoredMemberLength(a.substr(i));
        const std::size_t ignoredB = ignoredA ? ignoredMemberLength(b.substr(j)) : 0;
        i += ignoredB ? ignoredA : 1;
        j += ignoredB ? ignoredB : 1;
    }
    return i == a.size() && j == b.size();
}

// How the editor looks is no edit: an undo keeps it (see keepViewSettings), so a step for it would change nothing. Nor
// is the count of loads, which a load that changed nothing moves as well.
bool stateDocsEqual(std::string_view previous, std::string_view next, const PushedSnapshotParams& pushed) {
    const JsonPtr a = parseJson(previous);
    const JsonPtr b = parseJson(next);
    return membersMatch(a.get(), b.get(), [&](std::string_view key, const cJSON* x, const cJSON* y) {
        if (std::ranges::find(kViewKeys, key) != kViewKeys.end() || key == "loadGen") return true;
        const bool isSide = (key == "snapshotA" || key == "snapshotB") && cJSON_IsObject(x) && cJSON_IsObject(y);
        return isSide ? sidesMatch(x, y, key == "snapshotA" ? kSideA : kSideB, pushed) : sameValue(x, y);
    });
}

}  // namespace virela

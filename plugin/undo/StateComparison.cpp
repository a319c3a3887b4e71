#include "plugin/undo/StateComparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/Json.h"
#include "plugin/state/Bytes.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/StateBlob.h"
#include "plugin/undo/HeardSound.h"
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

// The page keeps LFO settings, its own ("lfo1", "lfo2") and each side's ("_lfo1", "_lfo2"), a field for each parameter
// of that LFO.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLfoFieldSuffixes{{
    {"rate", "Rate"},
    {"pattern", "Pattern"},
    {"slew", "Slew"},
    {"phase", "PhaseOff"},
    {"delay", "Delay"},
    {"mode", "Mode"},
    {"attack", "Attack"},
    {"dot", "Dot"},
}};

// "lfo1" or "lfo2" for a member that holds LFO settings, else empty.
std::string_view lfoOfSettings(std::string_view key) {
    if (key.starts_with('_')) key.remove_prefix(1);
    return key == "lfo1" || key == "lfo2" ? key : std::string_view();
}

// The parameter behind a field of an LFO's settings, or -1.
int lfoFieldParam(std::string_view lfo, std::string_view field) {
    for (const auto& [name, suffix] : kLfoFieldSuffixes)
        if (field == name) return paramIndexByName(std::string(lfo).append(suffix));
    return -1;
}

// Equal LFO settings, but for the fields whose parameter `pushed` names.
template <typename Pushed>
bool lfoSettingsMatch(std::string_view lfo, const cJSON* a, const cJSON* b, Pushed pushed) {
    return membersMatch(a, b, [&](std::string_view field, const cJSON* x, const cJSON* y) {
        return pushed(lfoFieldParam(lfo, field)) || sameValue(x, y);
    });
}

// A state blob of the newest layout, in the parts that are weighed each in their own way.
struct BlobParts {
    std::string_view head;  // magic, version and count
    std::string_view values, ccMap, stateJson, sections;
};

std::optional<BlobParts> splitBlob(std::string_view blob) {
    const auto lengthField = stateJsonLengthOffset(blob);
    if (!lengthField) return std::nullopt;
    constexpr std::size_t kHeadBytes = 12;
    const std::size_t valuesEnd = kHeadBytes + std::size_t{kParamCount} * sizeof(double);
    if (*lengthField != valuesEnd + sizeof(CcMap)) return std::nullopt;  // not this build's count of parameters
    ByteReader in(blob.substr(*lengthField));
    const std::string_view json = in.take(in.read<std::uint32_t>());
    if (!in.ok()) return std::nullopt;
    const std::size_t jsonEnd = *lengthField + sizeof(std::uint32_t) + json.size();
    return BlobParts{.head = blob.substr(0, kHeadBytes),
                     .values = blob.substr(kHeadBytes, valuesEnd - kHeadBytes),
                     .ccMap = blob.substr(valuesEnd, sizeof(CcMap)),
                     .stateJson = json,
                     .sections = blob.substr(jsonEnd)};
}

bool valuesAlike(std::string_view a, std::string_view b) {
    ByteReader inA(a), inB(b);
    for (int index = 0; index < kParamCount; ++index)
        if (!isUnnoticeableDifference(index, inA.read<double>(), inB.read<double>())) return false;
    return inA.ok() && inB.ok();
}

bool isIgnoredKey(std::string_view key) {
    const auto in = [&](const auto& keys) { return std::ranges::find(keys, key) != keys.end(); };
    return key == "__seq" || in(kViewKeys) || in(kPresetIdentityKeys) || in(kOtherIgnoredKeys);
}

// The number in a text that holds nothing else, as the exact copies are written.
std::optional<double> numberInText(const cJSON* node) {
    if (!cJSON_IsString(node) || !*node->valuestring) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(node->valuestring, &end);
    return *end == '\0' && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Side values are held as positions or normalised values, in parts of their range, and in the exact copies as plain
// values in text. Other numbers, such as lane steps and rates, are weighed by their size.
bool numbersAlike(std::string_view key, double a, double b, bool plain) {
    constexpr double kRounding = 1e-5;  // what rounding may leave of a parameter, in parts of its range
    if (a == b) return true;
    const int index = paramIndexByName(key);
    if (index >= 0 && plain) return isUnnoticeableDifference(index, a, b);
    const double scale = index >= 0 ? 1.0 : std::max({1.0, std::abs(a), std::abs(b)});
    return std::abs(a - b) <= kRounding * scale;
}

// Whether two nodes under `key` differ only by rounding.
bool nodesAlike(std::string_view key, const cJSON* a, const cJSON* b, bool exactCopies) {
    if (isIgnoredKey(key)) return true;
    if (cJSON_IsNumber(a) && cJSON_IsNumber(b)) return numbersAlike(key, a->valuedouble, b->valuedouble, false);
    if (exactCopies)
        if (const auto x = numberInText(a), y = numberInText(b); x && y) return numbersAlike(key, *x, *y, true);
    const bool objects = cJSON_IsObject(a) && cJSON_IsObject(b);
    if (!objects && !(cJSON_IsArray(a) && cJSON_IsArray(b))) return printJson(a) == printJson(b);
    for (a = a->child, b = b->child; a && b; a = a->next, b = b->next) {
        if (objects && std::string_view(a->string) != b->string) return false;
        const std::string_view member = objects ? std::string_view(a->string) : key;
        if (!nodesAlike(member, a, b, exactCopies || member == kExactKey)) return false;
    }
    return !a && !b;
}

// The page keeps its own copy of each morph side in its state, but takes every value of it from the plug-in's copy
// when it comes back, so where both copies are there only the plug-in's counts.
void dropPageSides(cJSON* a, cJSON* b) {
    for (const auto& [page, plugin] : {std::pair{"snapshotA", "snapshotADsp"}, {"snapshotB", "snapshotBDsp"}}) {
        const bool replaced = cJSON_IsObject(jsonMember(a, plugin)) && cJSON_IsObject(jsonMember(b, plugin));
        if (replaced && cJSON_IsObject(jsonMember(a, page)) && cJSON_IsObject(jsonMember(b, page)))
            for (cJSON* document : {a, b}) setJsonMember(document, page, cJSON_CreateObject());
    }
}

bool sidesMatch(const cJSON* a, const cJSON* b, int side, const PushedSnapshotParams& pushed) {
    const auto wasPushed = [&](int index) { return index >= 0 && pushed[side * kParamCount + index]; };
    return membersMatch(a, b, [&](std::string_view key, const cJSON* x, const cJSON* y) {
        if (key == kExactKey || wasPushed(paramIndexByName(key))) return true;
        const std::string_view lfo = lfoOfSettings(key);
        if (!lfo.empty() && cJSON_IsObject(x) && cJSON_IsObject(y)) return lfoSettingsMatch(lfo, x, y, wasPushed);
        return sameValue(x, y);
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

bool stateBlobsAlike(std::string_view a, std::string_view b) {
    if (stateBlobsEqual(a, b)) return true;
    const auto x = splitBlob(a), y = splitBlob(b);
    if (!x || !y || x->head != y->head || x->ccMap != y->ccMap || x->sections != y->sections) return false;
    if (!valuesAlike(x->values, y->values)) return false;
    const JsonPtr jsonA = parseJson(x->stateJson), jsonB = parseJson(y->stateJson);
    if (!jsonA || !jsonB) return false;
    dropPageSides(jsonA.get(), jsonB.get());
    return nodesAlike({}, jsonA.get(), jsonB.get(), false);
}

// How the editor looks is no edit: an undo keeps it (see keepViewSettings), so a step for it would change nothing. Nor
// is the count of loads, which a load that changed nothing moves as well.
bool stateDocsEqual(std::string_view previous, std::string_view next, const PushedSnapshotParams& pushed) {
    const JsonPtr a = parseJson(previous);
    const JsonPtr b = parseJson(next);
    // While both sides are held, the page's own LFO settings are their blend, which a pushed side value moves as well.
    const auto pushedToASide = [&](int index) {
        return index >= 0 && (pushed[kSideA * kParamCount + index] || pushed[kSideB * kParamCount + index]);
    };
    return membersMatch(a.get(), b.get(), [&](std::string_view key, const cJSON* x, const cJSON* y) {
        if (std::ranges::find(kViewKeys, key) != kViewKeys.end() || key == "loadGen") return true;
        const bool isSide = (key == "snapshotA" || key == "snapshotB") && cJSON_IsObject(x) && cJSON_IsObject(y);
        if (isSide) return sidesMatch(x, y, key == "snapshotA" ? kSideA : kSideB, pushed);
        const std::string_view lfo = lfoOfSettings(key);
        if (!lfo.empty() && !key.starts_with('_') && cJSON_IsObject(x) && cJSON_IsObject(y))
            return lfoSettingsMatch(lfo, x, y, pushedToASide);
        return sameValue(x, y);
    });
}

}  // namespace virela

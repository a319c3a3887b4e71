/*
 * Translates parameter names into indices. One table holds each key at its parameter's index with
 * the aliases after it, and a second holds the same names sorted for searching. Both are built at
 * compile time, so lookups need no setup call.
 */
#include "model/Parameters.h"

namespace virela {
namespace {

constexpr auto kAliases = std::to_array<ParamName>({
    {"filterMode", kParamFilterModeA},
    {"cutoff", kParamCutoffA},
    {"resonance", kParamResonanceA},
    {"drive", kParamDriveA},
    {"keyTrack", kParamKeyTrackA},
    {"revDecay", kParamRevDecay},
    {"damping", kParamDamping},
    {"mix", kParamMix},
});

constexpr auto paramNameIndex = [] {
    std::array<ParamName, kParamCount + kAliases.size()> names{};
    for (const ParamSpec& spec : paramSpecs) names[spec.id] = {spec.key, spec.id};
    std::ranges::copy(kAliases, names.begin() + kParamCount);
    return names;
}();

struct SortedName {
    std::string_view key;
    int index;
};

// A patch looks up a thousand keys, so the lookup is a binary search.
constexpr auto kSortedNames = [] {
    std::array<SortedName, paramNameIndex.size()> names{};
    // The conversion to string_view matters: sorting the plain pointers would order them by
    // address, not by text.
    std::ranges::transform(paramNameIndex, names.begin(), [](ParamName name) {
        return SortedName{name.key, name.index};
    });
    std::ranges::sort(names, {}, &SortedName::key);
    return names;
}();

}  // namespace

std::span<const ParamName> paramNameTable() { return paramNameIndex; }

int paramIndexByName(std::string_view key) {
    const auto found = std::ranges::lower_bound(kSortedNames, key, {}, &SortedName::key);
    // The search stops at the first name not less than the key, which for an unknown key is a
    // different name or the end.
    return found != kSortedNames.end() && found->key == key ? found->index : -1;
}

}  // namespace virela

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace virela {

// A parameter's id is its index everywhere: in hosts, in saved state and in every per-parameter array.
enum ParamId : int {
#define PARAM(enumerator, ...) enumerator,
#include "model/ParameterRows.inc"
#undef PARAM
};

namespace trait {
inline constexpr unsigned kPlain = 0;
inline constexpr unsigned kHidden = 1 << 0;        // not shown by hosts
inline constexpr unsigned kStepped = 1 << 1;       // a switch, stored as 0 or 1
inline constexpr unsigned kThreeWay = 1 << 2;      // stored as 0, 1 or 2
inline constexpr unsigned kNoAuto = 1 << 3;        // hosts may not automate it
inline constexpr unsigned kNoMorph = 1 << 4;       // the morph fader leaves it alone
inline constexpr unsigned kLegacy = 1 << 5;        // start, end or shift of a retired per-section modulation
inline constexpr unsigned kLegacySource = 1 << 6;  // the source of one
inline constexpr unsigned kDiscrete = 1 << 7;      // the morph switches it at the midpoint
inline constexpr unsigned kGeometric = 1 << 8;     // the morph moves it by equal ratios
}  // namespace trait

struct ParamSpec {
    ParamId id;
    const char* key;  // its name in JSON and in page messages
    const char* displayName;
    double min;
    double max;
    double defaultValue;  // the table's default; hosts are told the default patch's value instead
    unsigned traits;

    constexpr double range() const { return max - min; }
    constexpr bool has(unsigned wanted) const { return (traits & wanted) != 0; }
};

inline constexpr auto paramSpecs = [] {
    using namespace trait;
    return std::to_array<ParamSpec>({
#define PARAM(...) {__VA_ARGS__},
#include "model/ParameterRows.inc"
#undef PARAM
    });
}();

inline constexpr int kParamCount = static_cast<int>(paramSpecs.size());

template <typename T>
using PerParam = std::array<T, kParamCount>;
using ParamValues = PerParam<double>;  // in plain units

inline constexpr auto paramKeys = [] {
    PerParam<const char*> keys{};
    for (const ParamSpec& spec : paramSpecs) keys[spec.id] = spec.key;
    return keys;
}();

inline constexpr auto paramDefaults = [] {
    ParamValues values{};
    for (const ParamSpec& spec : paramSpecs) values[spec.id] = spec.defaultValue;
    return values;
}();

// Held at their defaults, whatever a host or a document says.
inline constexpr std::array pinnedParams{kParamPreDelay, kParamEqLo, kParamEqMid, kParamEqHi, kParamClickAmt};

constexpr bool isParamIndex(std::int64_t index) { return index >= 0 && index < kParamCount; }
constexpr bool paramHas(int index, unsigned traits) { return isParamIndex(index) && paramSpecs[index].has(traits); }
constexpr bool isLegacyModParam(int index) { return paramHas(index, trait::kLegacy); }
constexpr bool isNonMorphParam(int index) { return paramHas(index, trait::kNoMorph); }
constexpr bool isDiscreteParam(int index) { return paramHas(index, trait::kDiscrete); }
constexpr bool isLogScaledParam(int index) { return paramHas(index, trait::kGeometric); }
constexpr bool isPinnedParam(int index) { return std::ranges::count(pinnedParams, index) > 0; }

constexpr double paramToPlain(int index, double normalized) {
    return paramSpecs[index].min + paramSpecs[index].range() * std::clamp(normalized, 0.0, 1.0);
}

// Unclamped, so that a value outside its range shows as such.
constexpr double paramToNormalized(int index, double plain) {
    return (plain - paramSpecs[index].min) / paramSpecs[index].range();
}

constexpr double clampToParamRange(int index, double plain) {
    return std::clamp(plain, paramSpecs[index].min, paramSpecs[index].max);
}

// Two plain values this close count as the same, which absorbs a trip through a host's or the page's number format.
constexpr bool isSameParamValue(int index, double a, double b) {
    const double tolerance = paramSpecs[index].range() * 1e-6;
    return a - b <= tolerance && b - a <= tolerance;
}

struct ParamName {
    const char* key;
    int index;
};

// Every key in index order, followed by the aliases that older documents use.
std::span<const ParamName> paramNameTable();

// Compares exactly; -1 for an unknown key.
int paramIndexByName(std::string_view key);

// One of the retired per-section modulations, which old projects still carry and loading turns into cables.
struct LegacyModGroup {
    ParamId source, start, end, shift;
};

inline constexpr std::array<LegacyModGroup, 10> legacyModTable{{
    {kParamModSrcRatio, kParamModRatioStart, kParamModRatioEnd, kParamModRatioShift},
    {kParamModSrcFold, kParamModFoldStart, kParamModFoldEnd, kParamModFoldShift},
    {kParamModSrcFoldBias, kParamModFoldBiasStart, kParamModFoldBiasEnd, kParamModFoldBiasShift},
    {kParamModSrcFeedback, kParamModFeedbackStart, kParamModFeedbackEnd, kParamModFeedbackShift},
    {kParamModSrcShape, kParamModShapeStart, kParamModShapeEnd, kParamModShapeShift},
    {kParamModSrcNoise, kParamModNoiseStart, kParamModNoiseEnd, kParamModNoiseShift},
    {kParamModSrcFM, kParamModFMStart, kParamModFMEnd, kParamModFMShift},
    {kParamModSrcFoldChar, kParamModFoldCharStart, kParamModFoldCharEnd, kParamModFoldCharShift},
    {kParamModSrcCutA, kParamModCutoffAStart, kParamModCutoffAEnd, kParamModCutoffAShift},
    {kParamModSrcCutB, kParamModCutoffBStart, kParamModCutoffBEnd, kParamModCutoffBShift},
}};

}  // namespace virela

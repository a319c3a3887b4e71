/*
 * Adjusts older data to the meaning that its parameters have today. The functions are independent
 * and work on the plain value array, on the state JSON as text, or on snapshot slots with their
 * presence marks; version and value count decide where those are given. The JSON is rewritten in
 * one pass over its characters, with `JsonPosition` telling which key and object a number belongs
 * to, so no tree is built and printed again.
 */
#include "plugin/state/Migrations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberText.h"
#include "base/Text.h"
#include "plugin/state/BlobVersions.h"
#include "plugin/state/ExactJson.h"

namespace virela {
namespace {

// A blob with more values than this is taken not to use the old model, even if its version is
// below 6.
constexpr std::uint32_t kLegacyEnvelopeMaxValues = 103;

// A key is converted when the blob is older than the version beside it: at version 10 `velAmp`
// still is, and `keyTrack` is not.
constexpr std::pair<std::string_view, std::uint32_t> kBipolarSince[] = {
    {"keyTrackA", kBlobVersionBipolarKeyTrack}, {"keyTrackB", kBlobVersionBipolarKeyTrack},
    {"keyTrack", kBlobVersionBipolarKeyTrack},  {"velTimbre", kBlobVersionBipolarVelocity},
    {"velAmp", kBlobVersionBipolarVelocity},    {"velFold", kBlobVersionBipolarVelocity},
    {"feedback", kBlobVersionBipolarFeedback}};

constexpr std::array kSwitchedTimingParams{kParamEnv1Delay,    kParamEnv1Hold,    kParamEnv2Delay,    kParamEnv2Hold,
                                           kParamEnv1DivDelay, kParamEnv1DivHold, kParamEnv2DivDelay, kParamEnv2DivHold,
                                           kParamEnv1TrigMode, kParamEnv2TrigMode};

constexpr std::array kEnvelopeShapeParams{kParamAttack,     kParamDecay,       kParamSustain,     kParamRelease,
                                          kParamEnv1CurveA, kParamEnv1CurveD,  kParamEnv1CurveR,  kParamEnv2Attack,
                                          kParamEnv2Decay,  kParamEnv2Sustain, kParamEnv2Release, kParamEnv2CurveA,
                                          kParamEnv2CurveD, kParamEnv2CurveR};

void setValue(PatchSlot& slot, int index, double value) {
    slot.value[index] = value;
    slot.present[index] = true;
}

bool wasUnipolar(std::string_view key, std::uint32_t blobVersion) {
    return std::ranges::any_of(kBipolarSince,
                               [&](const auto& row) { return row.first == key && blobVersion < row.second; });
}

// Follows the brackets and keys of a JSON text, which need not be well formed.
class JsonPosition {
public:
    // Only the first string after an opening brace or a comma in an object is a key; the exchange
    // makes the next one count as a value. `key_` points into the caller's text, which must
    // outlive it.
    void passString(std::string_view content) {
        if (std::exchange(keyExpected_, false)) key_ = content;
    }

    void pass(char c) {
        if (c == '{' || c == '[') {
            // Only a direct member of the root object can be a snapshot; the same key deeper down
            // opens an ordinary object.
            const bool atTopLevel = open_.size() == 1 && open_[0] == Level::Object;
            open_.push_back(c == '[' ? Level::Array : atTopLevel && isSnapshotKey() ? Level::Snapshot : Level::Object);
            keyExpected_ = c == '{';
        } else if (c == '}' || c == ']') {
            if (!open_.empty()) open_.pop_back();
            keyExpected_ = false;
        } else if (c == ',') {
            keyExpected_ = !open_.empty() && open_.back() != Level::Array;
        }
    }

    // Asks the innermost level only, so numbers in an object or array nested within a snapshot are
    // left alone.
    bool inSnapshot() const { return !open_.empty() && open_.back() == Level::Snapshot; }
    std::string_view key() const { return key_; }

private:
    enum class Level : char { Array, Object, Snapshot };

    bool isSnapshotKey() const {
        return key_ == "snapshotA" || key_ == "snapshotB" || key_ == "snapshotADsp" || key_ == "snapshotBDsp";
    }

    std::vector<Level> open_;
    std::string_view key_;
    bool keyExpected_ = false;
};

}  // namespace

bool hasLegacyEnvelope(std::uint32_t blobVersion, std::uint32_t valueCount) {
    return blobVersion < kBlobVersionOneEnvelopeModel && valueCount <= kLegacyEnvelopeMaxValues;
}

void applyLegacyEnvelopeFix(PatchSlot& slot) {
    if (!slot.present[kParamEnvModel] || !(slot.value[kParamEnvModel] > 0.5)) return;
    // Release copies the decay, or its default if the slot carries none. Clearing the model at the
    // end makes a second call do nothing.
    setValue(slot, kParamSustain, 0.0);
    setValue(slot, kParamRelease, slot.present[kParamDecay] ? slot.value[kParamDecay] : paramDefaults[kParamDecay]);
    slot.value[kParamEnvModel] = 0.0;
}

void shareFilterSaturation(PatchSlot& slot) {
    if (slot.present[kParamFilterSat] && !slot.present[kParamFilterSatB])
        setValue(slot, kParamFilterSatB, slot.value[kParamFilterSat]);
}

void migrateValues(ParamValues& values, std::uint32_t blobVersion, std::uint32_t valueCount) {
    // In this range the array reaches the first saturation but ends before the second, which has
    // no stored value of its own.
    if (valueCount > kParamFilterSat && valueCount <= kParamFilterSatB)
        values[kParamFilterSatB] = values[kParamFilterSat];

    // The third sync mode did not mean "Retrig" then, and played as "Sync".
    if (blobVersion < kBlobVersionLfoRetrigger) {
        for (const int mode : {kParamLfo1ModeUI, kParamLfo2ModeUI})
            if (values[mode] > 1.5) values[mode] = 1.0;
    }

    if (hasLegacyEnvelope(blobVersion, valueCount) && values[kParamEnvModel] > 0.5) {
        values[kParamSustain] = 0.0;
        values[kParamRelease] = values[kParamDecay];
        values[kParamEnvModel] = 0.0;
    }
}

std::string migrateStateJson(std::string_view text, std::uint32_t blobVersion) {
    if (blobVersion >= kBlobVersionBipolarFeedback) return std::string(text);

    std::string migrated;
    JsonPosition position;
    while (!text.empty()) {
        const char c = text.front();
        std::size_t length = 1;
        if (c == '"') {
            length = endOfJsonString(text, 0);
            // Drops both quotes. A lone quote at the end of the text has length 1, and without the
            // maximum the subtraction would wrap around.
            position.passString(text.substr(1, std::max<std::size_t>(length, 2) - 2));
        } else if ((c == '-' || isDigit(c)) && position.inSnapshot() && wasUnipolar(position.key(), blobVersion)) {
            const std::optional<double> value = parseNumber(text, &length);
            if (value && std::isfinite(*value)) {
                // The old range becomes the upper half of the new one: 0 gives 0.5, 0.4 gives 0.7
                // and 1 stays 1.
                migrated += formatExact((std::clamp(*value, 0.0, 1.0) + 1.0) / 2.0);
                text.remove_prefix(length);
                continue;
            }
            // Passes at least one character even if the parser used none, or the loop would not
            // end.
            length = std::max<std::size_t>(length, 1);
        } else {
            position.pass(c);
        }
        migrated += text.substr(0, length);
        text.remove_prefix(length);
    }
    return migrated;
}

void adoptLiveEnvelopeTiming(SidePair& sides, const ParamValues& live) {
    if (!sides[kSideA].valid || !sides[kSideB].valid) return;
    const auto sidesAgree = [&](int index) { return sides[kSideA].value[index] == sides[kSideB].value[index]; };
    const auto adopt = [&](int index) {
        for (PatchSlot& side : sides) setValue(side, index, live[index]);
    };
    // Sides that differ here both take the live value, while those that agree keep theirs.
    for (const int index : kSwitchedTimingParams)
        if (!sidesAgree(index)) adopt(index);
    // The test is the reverse of the one above: a shape that differs between the sides is kept,
    // and one that is equal gives way to the live value.
    for (const int index : kEnvelopeShapeParams)
        if (sidesAgree(index)) adopt(index);
}

void fillFilterLock(SidePair& sides, int filter, bool liveLock) {
    // One valid side without the lock makes all valid sides take the live one, even a side that
    // carried its own.
    if (std::ranges::none_of(sides, [&](const PatchSlot& side) { return side.valid && !side.filterLock[filter]; }))
        return;
    for (PatchSlot& side : sides)
        if (side.valid) side.filterLock[filter] = liveLock;
}

}  // namespace virela

/*
 * Turns the JSON text of a patch into a `PatchDocument`, or into one message about the first fault
 * found. The readers go through `StrictObject`, which throws a `PatchFault` when a required member
 * is missing or of the wrong type, and `parsePatchDocument` turns that into false and a text. Many
 * values are clamped or migrated as they are read. The conversion to cables comes last, because it
 * rewrites the parameters and sides and needs the lanes. The output is assigned only after
 * everything was read, so a refused text leaves it unchanged.
 */
#include "plugin/state/PatchDocument.h"

#include <algorithm>
#include <cmath>

#include "base/Json.h"
#include "base/Saturate.h"
#include "library/RecordJson.h"
#include "model/RatioLockSet.h"
#include "plugin/state/CableAllocator.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/Migrations.h"
#include "plugin/state/ScaleJson.h"
#include "plugin/state/SnapshotJson.h"

namespace virela {
namespace {

// Thrown by the readers below and caught by `parsePatchDocument`.
struct PatchFault {
    std::string text;
};

// A number is true above 0.5, so 0.3 is false here although it is not zero.
std::optional<bool> booleanLike(const cJSON* node) {
    return cJSON_IsNumber(node) ? std::optional(node->valuedouble > 0.5) : jsonBool(node);
}

// An object whose members have to be there and of the right type.
class StrictObject {
public:
    // The path goes in front of each fault, as "lanes[1]." does for a lane, and is empty for the
    // root. The node is borrowed, so the parsed tree has to outlive this object.
    StrictObject(const cJSON* node, std::string path) : node_(node), path_(std::move(path)) {}

    [[noreturn]] void fail(std::string_view what) const { throw PatchFault{path_ + std::string(what)}; }
    void require(bool condition, std::string_view what) const {
        if (!condition) fail(what);
    }

    const cJSON* find(const char* key) const { return jsonMember(node_, key); }
    const cJSON* member(const char* key, cJSON_bool (*isType)(const cJSON*)) const {
        // The cJSON type tests are false for a null pointer, so a missing member fails like one of
        // the wrong type, with the key as the text.
        require(isType(find(key)), key);
        return find(key);
    }
    // Null for a member that is missing or null.
    const cJSON* objectOrNull(const char* key) const {
        return isJsonAbsent(find(key)) ? nullptr : member(key, cJSON_IsObject);
    }

    double number(const char* key) const { return member(key, cJSON_IsNumber)->valuedouble; }
    // Truncates, so 2.9 gives 2, and saturates where the number exceeds an int.
    int integer(const char* key) const { return saturateCast<int>(number(key)); }
    std::string_view string(const char* key) const { return member(key, cJSON_IsString)->valuestring; }
    bool flag(const char* key) const {
        require(booleanLike(find(key)).has_value(), key);
        return *booleanLike(find(key));
    }

private:
    const cJSON* node_;
    std::string path_;
};

JsonPtr parseRoot(std::string_view text) {
    if (text.empty()) throw PatchFault{"empty body"};
    // Checked on the text, before the parser has to follow the nesting.
    if (!jsonDepthOk(text)) throw PatchFault{"nested deeper than 64 levels"};
    JsonPtr root = parseJson(text);
    if (!root) throw PatchFault{"not JSON"};
    if (!cJSON_IsObject(root.get())) throw PatchFault{"root is not an object"};
    return root;
}

ParamValues readParams(const StrictObject& root) {
    PatchSlot given;
    // Parameters that are not given keep their defaults. A slot is used for its presence marks:
    // they let `shareFilterSaturation` tell a second saturation that was left out from one that
    // was given.
    given.value = paramDefaults;
    for (const cJSON* member : JsonItems(root.member("params", cJSON_IsObject))) {
        const int index = paramIndexByName(member->string);
        if (index < 0 || !cJSON_IsNumber(member))
            root.fail(std::string("params.") + member->string + (index < 0 ? " (unknown)" : " (not a number)"));
        // A number out of range is pulled into it, whereas an unknown name or another type refuses
        // the patch.
        given.value[index] = clampToParamRange(index, member->valuedouble);
        given.present[index] = true;
    }
    shareFilterSaturation(given);
    return given.value;
}

PatchSlot readSnapshotMember(const StrictObject& root, const char* key) {
    // An explicit null gives an empty side, while a missing key fails in `member` below.
    if (cJSON_IsNull(root.find(key))) return {};
    PatchSlot side = snapshotFromJson(root.member(key, cJSON_IsObject));
    root.require(side.valid, std::string(key) + " (no params)");
    applyLegacyEnvelopeFix(side);
    side.generation = 0;
    return side;
}

LanePattern readLanePattern(const StrictObject& lane) {
    LanePattern pattern;
    const cJSON* steps = lane.member("steps", cJSON_IsArray);
    // Steps beyond the limit are dropped without being checked.
    pattern.count = std::min(cJSON_GetArraySize(steps), kMaxLaneSteps);
    for (int step = 0; step < pattern.count; ++step) {
        const cJSON* value = cJSON_GetArrayItem(steps, step);
        lane.require(cJSON_IsNumber(value), "steps[]");
        pattern.steps[step] = static_cast<float>(std::clamp(value->valuedouble, 0.0, 1.0));
    }
    const cJSON* ties = lane.member("ties", cJSON_IsArray);
    // The ties are read by their own length, which need not match the number of steps; those not
    // given keep their default.
    for (int step = 0; step < std::min(cJSON_GetArraySize(ties), kMaxLaneSteps); ++step) {
        const cJSON* tie = cJSON_GetArrayItem(ties, step);
        lane.require(booleanLike(tie).has_value(), "ties[]");
        // Any number but zero is a tie, so 0.3 counts here; `booleanLike` above only checks the
        // type.
        pattern.ties[step] = cJSON_IsNumber(tie) ? tie->valuedouble != 0.0 : cJSON_IsTrue(tie);
    }
    return pattern;
}

LaneTiming readLaneTiming(const StrictObject& lane) {
    LaneTiming timing;
    timing.enabled = lane.flag("enabled");
    timing.runMode = static_cast<LaneRunMode>(std::clamp(lane.integer("runMode"), 0, kLaneRunModeCount - 1));
    timing.storedRate = static_cast<float>(std::clamp<double>(lane.number("freeRate"), kMinLaneRate, kMaxLaneRate));
    timing.syncDiv = lane.integer("syncDiv");
    timing.triggerKey = lane.integer("triggerKey");
    timing.delay = static_cast<float>(lane.number("delayDiv"));
    timing.delayMul = saturateRound(lane.number("delayMul"));
    return timing;
}

void readPatchLane(const cJSON* node, int index, MotionLanes& lanes) {
    const StrictObject lane(node, "lanes[" + std::to_string(index) + "].");
    lane.require(cJSON_IsObject(node), "(object)");
    lanes.lanes[index] = {readLanePattern(lane), readLaneTiming(lane)};
    // Only the target lane has a target. The settings of the other lane are stored once for the
    // whole of `MotionLanes`.
    if (index == kTargetLane) {
        lanes.lane1Target = static_cast<LaneTarget>(std::clamp(lane.integer("target"), 0, kLaneTargetCount - 1));
    } else {
        lanes.ratioAbsolute = lane.string("mode") == "absolute";
        lanes.rankEncoded = lane.flag("rankEncoded");
        // Optional, unlike the members above: a missing one means false.
        lanes.absDegrees = booleanLike(lane.find("absDegrees")).value_or(false);
    }
}

MotionLanes readLanes(const StrictObject& root) {
    const cJSON* array = root.find("lanes");
    root.require(cJSON_IsArray(array) && cJSON_GetArraySize(array) == kMorphLaneCount, "lanes (array of 2)");
    MotionLanes lanes;
    for (int lane = 0; lane < kMorphLaneCount; ++lane) readPatchLane(cJSON_GetArrayItem(array, lane), lane, lanes);
    return lanes;
}

SoundFlags readFlags(const StrictObject& root) {
    SoundFlags flags;
    flags.ratioLocked = root.flag("ratioLocked");
    flags.filterLock = {root.flag("filterLockA"), root.flag("filterLockB")};
    // Given as a number or as text. Text other than "smooth" means false, and a missing member is
    // refused.
    flags.glideSmooth =
        cJSON_IsNumber(root.find("glideMode")) ? root.flag("glideMode") : root.string("glideMode") == "smooth";
    // The threshold lies between 1 and 2, so 1 gives false and 2 gives true.
    flags.envFeel = root.number("envFeel") >= 1.5;
    flags.lfoEnabled = readLfoEnabled(root.find("uiState"));
    return flags;
}

std::vector<DegreePick> readDegrees(const StrictObject& root) {
    std::vector<DegreePick> picks;
    // A missing list is empty, but a null one is refused, because the key is there and is not an
    // array.
    if (!root.find("selectedDegrees")) return picks;
    for (const cJSON* pick : JsonItems(root.member("selectedDegrees", cJSON_IsArray))) {
        // Stops before looking at the next entry, so whatever follows the limit is neither checked
        // nor refused.
        if (std::ssize(picks) == kMaxLockRatios) break;
        root.require(cJSON_IsArray(pick) && pick->child, "selectedDegrees[]");
        root.require(cJSON_IsNumber(pick->child), "selectedDegrees[][0]");
        addDegreePick(*pick, picks);
    }
    return picks;
}

std::optional<ScaleRecord> readTuning(const StrictObject& root) {
    const cJSON* node = root.objectOrNull("tuningEmbed");
    if (!node) return std::nullopt;
    const StrictObject tuning(node, "tuningEmbed.");

    const cJSON* array = tuning.member("intervals", cJSON_IsArray);
    const int count = cJSON_GetArraySize(array);
    tuning.require(count >= 1 && count <= kMaxScaleDegrees, "intervals (count)");
    std::vector<double> intervals;
    for (const cJSON* interval : JsonItems(array)) {
        tuning.require(cJSON_IsNumber(interval), "intervals[]");
        tuning.require(std::isfinite(interval->valuedouble), "intervals[] not finite");
        intervals.push_back(interval->valuedouble);
    }

    // A period that is missing or not a number falls back on the record's default; one that is a
    // number has to pass the check below.
    const double period = cJSON_IsNumber(tuning.find("period")) ? tuning.number("period") : ScaleRecord{}.period;
    tuning.require(std::isfinite(period) && period > 0.0, "period not finite and above zero");

    std::vector<std::string> labels;
    // Labels are used only when there is one for each interval. Otherwise the list stays empty and
    // the tuning is still accepted.
    if (const cJSON* texts = tuning.find("labels"); cJSON_IsArray(texts) && cJSON_GetArraySize(texts) == count)
        for (const cJSON* label : JsonItems(texts)) labels.emplace_back(jsonString(label).value_or(""));
    return buildScaleRecord(jsonString(tuning.find("name")).value_or(""), period, intervals, labels);
}

void readPatterns(const StrictObject& root, PatchDocument& patch) {
    std::string error;
    if (!linePatternFromJson(root.objectOrNull("line"), patch.line, error)) root.fail(error);
    // `emplace` runs only if the key is there, so a patch without it leaves `lfoShapes` unset,
    // while an explicit null still creates the shapes.
    if (root.find("lfoShapes") && !lfoShapesFromJson(root.objectOrNull("lfoShapes"), patch.lfoShapes.emplace(), error))
        root.fail(error);
    if (!grooveFromJson(root.objectOrNull("groove"), patch.groove, error)) root.fail(error);
}

void convertCables(const StrictObject& root, PatchDocument& patch) {
    // From 1 on, the lanes are already rows of the matrix, and passing them again could wire them
    // a second time.
    const bool lanesAreCables = root.find("motionCables") && root.number("motionCables") >= 1.0;
    const CableCount count = allocateMotionCables(patch.params, patch.sides, lanesAreCables ? nullptr : &patch.lanes);
    // On a shortage the whole patch is refused, as its sections would still hold modulation that
    // has no row.
    if (count.fits()) return;
    const std::string name(jsonString(jsonMember(root.find("uiState"), "presetName")).value_or("this patch"));
    root.fail("'" + name + "' needs " + std::to_string(count.needed) + " cables for its front lanes and " +
              std::to_string(count.free) + " are free");
}

// The order decides which of several faults is reported.
PatchDocument readPatch(const StrictObject& root) {
    PatchDocument patch;
    const std::optional<std::uint64_t> generation = readGeneration(root.find("gen"));
    root.require(generation.has_value(), "gen");
    patch.gen = *generation;
    patch.params = readParams(root);
    // A braced list is evaluated from left to right, so a fault in `snapshotA` is reported before
    // one in `snapshotB`.
    patch.sides = {readSnapshotMember(root, "snapshotA"), readSnapshotMember(root, "snapshotB")};
    patch.lanes = readLanes(root);
    patch.flags = readFlags(root);
    // A missing member keeps the document's default, but one of the wrong type is still a fault.
    if (root.find("afxMode")) patch.afxMode = root.flag("afxMode");
    patch.selectedDegrees = readDegrees(root);
    if (root.find("samplePath")) patch.samplePath = root.string("samplePath");
    patch.tuning = readTuning(root);
    readPatterns(root, patch);
    patch.crossfader = std::clamp(root.number("crossfader"), 0.0, 1.0);
    patch.uiState = printJson(root.member("uiState", cJSON_IsObject));
    convertCables(root, patch);
    return patch;
}

}  // namespace

bool parsePatchDocument(std::string_view text, PatchDocument& out, std::string& error) {
    error.clear();
    try {
        const JsonPtr root = parseRoot(text);
        // `root` has to live until the reading is done, since the readers keep plain pointers into
        // its tree.
        out = readPatch(StrictObject(root.get(), ""));
        return true;
    } catch (PatchFault& fault) {
        // Only a `PatchFault` becomes a message; another exception, such as a failed allocation,
        // passes on to the caller.
        error = std::move(fault.text);
        return false;
    }
}

}  // namespace virela

/*
 * Turns the state JSON into settings, writing to nothing but its own result. The members are read
 * one by one with fallbacks of their own, so a damaged one does not cost the rest. The order in
 * readStateSettings matters: flags come before the sides, which take their filter locks from them,
 * and the cables are allocated with the page's lanes before the live steps replace those. Cables
 * that do not fit are the only thing that refuses a state.
 */
#include "plugin/state/StateJsonReader.h"

#include <algorithm>

#include "engine/tuning/ScalaParser.h"
#include "library/RecordJson.h"
#include "library/TuningFiles.h"
#include "model/RatioLockSet.h"
#include "plugin/state/CableAllocator.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/Migrations.h"
#include "plugin/state/ScaleJson.h"
#include "plugin/state/SnapshotJson.h"
#include "plugin/state/StateJsonKeys.h"

namespace virela {
namespace {

bool isTrue(const cJSON* object, const char* key) { return cJSON_IsTrue(jsonMember(object, key)); }

// Out of range is pulled to the nearest bound, while a missing member gives nothing, which leaves
// the fallback to the caller.
std::optional<int> integerIn(const cJSON* object, const char* key, int low, int high) {
    const cJSON* node = jsonMember(object, key);
    return node ? std::optional(std::clamp(jsonInteger(node), low, high)) : std::nullopt;
}

std::optional<EditorSize> readEditorSize(const cJSON* root) {
    const EditorSize size{jsonInteger(jsonMember(root, "windowWidth")), jsonInteger(jsonMember(root, "windowHeight")),
                          isTrue(root, "windowChosen")};
    return size.width > 0 && size.height > 0 ? std::optional(size) : std::nullopt;
}

// Early states only named the file. Its name is kept even when it is gone, so that it can come back.
void readNamedTuning(std::string_view name, StateSettings& settings) {
    constexpr std::string_view kExtension = ".scl";
    if (name.empty()) return;
    // "bells.scl" and "bells" both end up as "bells", and the file is then looked up as
    // "bells.scl". A name that is nothing but the extension is left whole.
    if (name.size() > kExtension.size() && name.ends_with(kExtension)) name.remove_suffix(kExtension.size());
    settings.tuningOrigin = TuningOrigin::fromFile(std::string(name));
    if (const auto file = readTuningFile(std::string(name).append(kExtension)))
        settings.scale = parseScalaScale(file->bytes, name);
}

void readTuning(const cJSON* root, StateSettings& settings) {
    const cJSON* local = jsonMember(root, "localTuning");
    settings.scale = localTuningFromJson(local);
    if (settings.scale)
        settings.tuningOrigin = localTuningOrigin(local);
    else
        readNamedTuning(jsonString(jsonMember(root, "tuningFile")).value_or(""), settings);
}

SoundFlags readFlags(const cJSON* root) {
    const cJSON* glideMode = jsonMember(root, "glideMode");
    // A document that says things but nothing of the envelope feel is from before the newer one.
    const bool saysNothing = !cJSON_IsObject(root) || !root->child;
    // An empty optional compares as less than any number, so a missing glideMode is not smooth,
    // and a missing envFeel in a document with members means the older feel. The glide mode may be
    // a text or a number, such as 1.
    return {.ratioLocked = isTrue(root, "ratioLocked"),
            .filterLock = {isTrue(root, kFilterLockKeys[0]), isTrue(root, kFilterLockKeys[1])},
            .glideSmooth = jsonString(glideMode) == "smooth" || jsonNumber(glideMode) > 0.5,
            .envFeel = saysNothing || jsonNumber(jsonMember(root, "envFeel")) >= 2.0,
            .lfoEnabled = readLfoEnabled(root)};
}

// The shapes are a JSON document inside a JSON string, hence the second parse. A failure gives
// back a fresh set, so no half-read shapes get out.
LfoShapeSet readLfoShapes(const cJSON* root) {
    const JsonPtr document = parseJson(jsonString(jsonMember(root, "lfoShapes")).value_or(""));
    LfoShapeSet shapes{};
    std::string error;
    return lfoShapesFromJson(document.get(), shapes, error) ? shapes : LfoShapeSet{};
}

std::vector<DegreePick> readDegrees(const cJSON* root) {
    std::vector<DegreePick> picks;
    const cJSON* items = jsonMember(root, "selectedDegrees");
    if (!cJSON_IsArray(items)) return picks;
    // Once the list is full, further picks are dropped. Repeats take up no room in it.
    for (const cJSON* pick : JsonItems(items))
        if (cJSON_IsArray(pick) && cJSON_IsNumber(pick->child) && std::ssize(picks) < kMaxLockRatios)
            addDegreePick(*pick, picks);
    return picks;
}

// Clears all steps first, so those past the count are 0. Missing steps become 0 and the others are
// held between 0 and 1, so 1.4 turns into 1. The count must not exceed the array, which both
// callers see to.
void readSteps(const cJSON* object, int count, LanePattern& pattern) {
    pattern.count = count;
    pattern.steps = {};
    for (int step = 0; step < count; ++step)
        pattern.steps[step] =
            static_cast<float>(std::clamp(readExactNumber(object, "steps", step).value_or(0.0), 0.0, 1.0));
}

void readTies(const cJSON* object, LanePattern& pattern) {
    const cJSON* ties = jsonMember(object, "ties");
    // Without a list the ties stay as they are, so a live lane that lacks one keeps those from the
    // page's view.
    if (!cJSON_IsArray(ties)) return;
    for (int step = 0; step < kMaxLaneSteps; ++step)
        pattern.ties[step] = jsonInteger(cJSON_GetArrayItem(ties, step)) != 0;
}

void readLaneTiming(const cJSON* view, LaneTiming& timing) {
    timing.enabled = isTrue(view, "enabled");
    if (const auto mode = integerIn(view, "runMode", 0, kLaneRunModeCount - 1))
        timing.runMode = static_cast<LaneRunMode>(*mode);
    // Cleared first, or a rate from the current lanes would pass for one that this document
    // stored.
    timing.storedRate.reset();
    if (const auto rate = readExactNumber(view, "freeRate"))
        timing.storedRate = static_cast<float>(std::clamp<double>(*rate, kMinLaneRate, kMaxLaneRate));
    timing.syncDiv = integerIn(view, "syncDiv", 0, kSyncDivisionCount - 1).value_or(timing.syncDiv);
    if (const cJSON* key = jsonMember(view, "triggerKey"); cJSON_IsNumber(key)) timing.triggerKey = jsonInteger(key);

    const std::optional<double> delay = readExactNumber(view, "delayDiv");
    // The two make up one delay and are taken only together; one alone leaves both as they were.
    if (const cJSON* multiplier = jsonMember(view, "delayMul"); delay && cJSON_IsNumber(multiplier)) {
        timing.delay = static_cast<float>(*delay);
        timing.delayMul = jsonInteger(multiplier);
    }
}

MotionLanes readLanes(const cJSON* root, MotionLanes lanes) {
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        const cJSON* view = jsonMember(root, kLaneViewKeys[lane]);
        auto& [pattern, timing] = lanes.lanes[lane];
        readLaneTiming(view, timing);
        // Unlike the timing, nothing of the current pattern carries over, even when the view has
        // no steps.
        pattern = {};
        if (jsonMember(view, "steps"))
            readSteps(view, integerIn(view, "stepCount", 0, kMaxLaneSteps).value_or(0), pattern);
        readTies(view, pattern);
    }
    if (const cJSON* view = jsonMember(root, kLaneViewKeys[kRatioLane])) {
        lanes.ratioAbsolute = jsonString(jsonMember(view, "mode")) == "absolute";
        lanes.rankEncoded = isTrue(view, "rankEncoded");
        lanes.absDegrees = isTrue(view, "absDegrees");
    }
    const cJSON* view = jsonMember(root, kLaneViewKeys[kTargetLane]);
    lanes.lane1Target = static_cast<LaneTarget>(integerIn(view, "target", 0, kLaneTargetCount - 1).value_or(0));
    return lanes;
}

// The steps as the engine held them, which win over the page's view of them.
void readLiveLanes(const cJSON* root, StateSettings& settings) {
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        const cJSON* live = jsonMember(jsonMember(root, "seqLive"), kLiveLaneKeys[lane]);
        LanePattern& pattern = settings.lanes.lanes[lane].pattern;
        settings.laneLive[lane] = isTrue(live, "editBroke");
        // The array's own length is the count here, so an empty array clears the steps that the
        // view gave.
        if (const cJSON* steps = jsonMember(live, "steps"); cJSON_IsArray(steps))
            readSteps(live, std::min(cJSON_GetArraySize(steps), kMaxLaneSteps), pattern);
        readTies(live, pattern);
    }
}

SidePair readSides(const cJSON* root, const StoredState& stored, const SoundFlags& flags) {
    SidePair sides;
    for (const int side : {kSideA, kSideB}) {
        // A stored side that names no parameter is no side at all, whatever lane settings it carries.
        if (PatchSlot read = snapshotFromJson(jsonMember(root, kSavedSideKeys[side])); read.valid) sides[side] = read;
        if (stored.legacyEnvelope) applyLegacyEnvelopeFix(sides[side]);
    }
    // Negated so that a missing mark counts as too low. The writer sets 1 whenever it stores a
    // side, and such sides keep the envelope timing they were saved with.
    if (!(jsonNumber(jsonMember(root, "morphAuthority")) >= 1.0)) adoptLiveEnvelopeTiming(sides, stored.values);
    for (int filter = 0; filter < kFilterCount; ++filter) fillFilterLock(sides, filter, flags.filterLock[filter]);
    return sides;
}

bool allocateCablesOnLoad(const cJSON* root, StateSettings& settings) {
    // The writer marks its documents with 1. The lanes are handed over for allocation only where
    // that mark is missing or lower, so they are not converted a second time.
    const bool lanesAreCables = jsonNumber(jsonMember(root, "motionCables")) >= 1.0;
    return allocateMotionCables(settings.values, settings.sides, lanesAreCables ? nullptr : &settings.lanes).fits();
}

}  // namespace

std::optional<StateSettings> readStateSettings(const StoredState& stored, const MotionLanes& currentLanes) {
    const JsonPtr document = parseJson(stored.stateJson);
    const cJSON* root = document.get();

    StateSettings settings;
    settings.values = stored.values;
    settings.flags = readFlags(root);
    settings.lanes = readLanes(root, currentLanes);
    settings.sides = readSides(root, stored, settings.flags);
    if (!allocateCablesOnLoad(root, settings)) return std::nullopt;

    readLiveLanes(root, settings);
    readTuning(root, settings);
    settings.selectedDegrees = readDegrees(root);
    settings.lfoShapes = readLfoShapes(root);
    settings.editorSize = readEditorSize(root);
    if (const auto path = jsonString(jsonMember(root, "samplePath"))) settings.samplePath = *path;
    return settings;
}

}  // namespace virela

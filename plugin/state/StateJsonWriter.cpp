/*
 * Builds the state JSON by merging what the engine holds into the document that the page last
 * gave. Members that are unknown here stay, and known ones are replaced, reused or removed. Lanes
 * go in twice: merged into the page's view, and as a complete live copy that wins on reading. Two
 * marks, morphAuthority and motionCables, tell the reader that the sides and lanes are in the
 * newer form.
 */
#include "plugin/state/StateJsonWriter.h"

#include <cmath>

#include "base/Saturate.h"
#include "engine/SynthEngine.h"
#include "library/RecordJson.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/ScaleJson.h"
#include "plugin/state/SnapshotJson.h"
#include "plugin/state/SoundSettings.h"
#include "plugin/state/StateJsonKeys.h"

namespace virela {
namespace {

struct LfoParams {
    ParamId rate, phase, delay, slew, pattern, mode;
};

// Rows are filled by position, so they must follow the field order of LfoParams; a swap would
// compile unnoticed if the fields share one type.
constexpr std::array<LfoParams, kLfoCount> kLfoParams{{
    {kParamLfo1Rate, kParamLfo1PhaseOff, kParamLfo1Delay, kParamLfo1Slew, kParamLfo1Pattern, kParamLfo1ModeUI},
    {kParamLfo2Rate, kParamLfo2PhaseOff, kParamLfo2Delay, kParamLfo2Slew, kParamLfo2Pattern, kParamLfo2ModeUI},
}};

void setNumber(cJSON* object, const char* key, double value) { setJsonMember(object, key, cJSON_CreateNumber(value)); }
void setFlag(cJSON* object, const char* key, bool value) { setJsonMember(object, key, cJSON_CreateBool(value)); }
void setText(cJSON* object, const char* key, const char* text) { setJsonMember(object, key, cJSON_CreateString(text)); }

// A null value deletes the member, since the merged document may still hold one from an earlier
// save.
void setOrRemove(cJSON* object, const char* key, cJSON* value) {
    if (value)
        setJsonMember(object, key, value);
    else
        cJSON_DeleteItemFromObject(object, key);
}

// The member if it is of the wanted kind, else a new empty one in its place.
cJSON* reuse(cJSON* object, const char* key, cJSON_bool (*isKind)(const cJSON*), cJSON* (*create)()) {
    // An existing member of the right kind is kept with all its contents, which is how fields of
    // the page that are unknown here survive. The parent still owns the node that comes back.
    if (!isKind(jsonMember(object, key))) setJsonMember(object, key, create());
    return cJSON_GetObjectItem(object, key);
}

cJSON* reuseObject(cJSON* object, const char* key) { return reuse(object, key, cJSON_IsObject, cJSON_CreateObject); }
cJSON* reuseArray(cJSON* object, const char* key) { return reuse(object, key, cJSON_IsArray, cJSON_CreateArray); }

void setItem(cJSON* array, int index, cJSON* value) {
    // An index past the end appends, however far past it is, so callers must fill in rising order.
    // With three items, index 3 becomes the fourth.
    if (index < cJSON_GetArraySize(array))
        cJSON_ReplaceItemInArray(array, index, value);
    else
        cJSON_AddItemToArray(array, value);
}

void writeWindow(cJSON* root, const EditorSize& size) {
    setNumber(root, "windowWidth", size.width);
    setNumber(root, "windowHeight", size.height);
    setFlag(root, "windowChosen", size.chosen);
}

void writeTuningAndSample(cJSON* root, SynthEngine& engine, const TuningOrigin& origin) {
    setText(root, "tuningFile", origin.tuningFile.c_str());
    const std::string& samplePath = engine.samples().path();
    setOrRemove(root, "samplePath", samplePath.empty() ? nullptr : cJSON_CreateString(samplePath.c_str()));
    const std::optional<ScaleRecord> scale = engine.tuning().copyTuning();
    setOrRemove(root, "localTuning", scale ? localTuningToJson(*scale, origin).release() : nullptr);
}

void writeSides(cJSON* root, Snapshots& snapshots) {
    snapshots.applyPendingParams();
    bool anySide = false;
    for (const int side : {kSideA, kSideB}) {
        std::optional<PatchSlot> slot = snapshots.getSnapshot(side);
        if (slot) slot->generation = snapshots.newestGeneration(side);
        setOrRemove(root, kSavedSideKeys[side], slot ? snapshotToJson(*slot).release() : nullptr);
        anySide |= slot.has_value();
    }
    // Set only along with a side. Without it, readSides would take the envelope timing from the
    // live values.
    if (anySide) setNumber(root, "morphAuthority", 1);
}

void writeLfo(cJSON* root, const SynthEngine& engine, int lfo, bool enabled) {
    // An LFO without a member reads as running, so an enabled one needs none; a stopped one has to
    // get a member to be saved as stopped.
    if (!cJSON_IsObject(jsonMember(root, kLfoKeys[lfo]))) {
        if (enabled) return;
        cJSON_DeleteItemFromObject(root, kLfoKeys[lfo]);
    }
    const LfoParams& params = kLfoParams[lfo];
    // The view holds the number of the choice. With a maximum of 3, a normalised 0.67 gives 2.01,
    // which rounds to 2.
    const auto choice = [&](ParamId index) {
        return saturateRound(paramSpecs[index].max * normalizeParamValue(index, engine.getParam(index)));
    };
    cJSON* view = reuseObject(root, kLfoKeys[lfo]);
    setFlag(view, "enabled", enabled);
    setNumber(view, "rate", engine.getParam(params.rate));
    setNumber(view, "phase", engine.getParam(params.phase));
    setNumber(view, "delay", engine.getParam(params.delay));
    setNumber(view, "slew", engine.getParam(params.slew));
    setNumber(view, "pattern", choice(params.pattern));
    setNumber(view, "mode", choice(params.mode));
}

void writeDegrees(cJSON* root, SynthEngine& engine) {
    cJSON* picks = cJSON_CreateArray();
    for (const DegreePick& pick : engine.tuning().selectedDegrees()) {
        const int pair[] = {pick.degree, pick.octave};
        cJSON_AddItemToArray(picks, cJSON_CreateIntArray(pair, 2));
    }
    setJsonMember(root, "selectedDegrees", picks);
}

// The page keeps more steps than the lane plays, and at a higher precision, so only what differs is replaced.
void mergeSteps(cJSON* view, const LanePattern& pattern) {
    // An empty lane leaves the page's steps and stepCount alone; only the live copy records that
    // it is empty.
    if (pattern.count == 0) return;
    cJSON* steps = reuseArray(view, "steps");
    cJSON* ties = reuseArray(view, "ties");
    for (int step = 0; step < pattern.count; ++step) {
        const std::optional<double> value = jsonNumber(cJSON_GetArrayItem(steps, step));
        // The page's 0.1 and the engine's float 0.1 differ by about 1.5e-9, so the page's number
        // stays; 0.1 against 0.2 is replaced. A missing or non-numeric item is written too.
        if (!value || std::abs(*value - pattern.steps[step]) > 1e-6)
            setItem(steps, step, cJSON_CreateNumber(pattern.steps[step]));

        const cJSON* tie = cJSON_GetArrayItem(ties, step);
        // The page may hold ties as booleans or numbers. One that already means the same keeps its
        // form, so a 1 stays a 1 on a tied step.
        const bool tied = cJSON_IsTrue(tie) || jsonNumber(tie).value_or(0.0) != 0.0;
        if (!tie || tied != pattern.ties[step]) setItem(ties, step, cJSON_CreateBool(pattern.ties[step]));
    }
    setNumber(view, "stepCount", pattern.count);
}

void writeLaneView(cJSON* root, const MotionLanes& lanes, int lane) {
    const auto& [pattern, timing] = lanes.lanes[lane];
    cJSON* view = reuseObject(root, kLaneViewKeys[lane]);
    ExactCopies exact;
    setFlag(view, "enabled", timing.enabled);
    setNumber(view, "runMode", static_cast<int>(timing.runMode));
    // storedRate goes before freeRate where it is set; readLaneTiming sets it only when the
    // document had a rate.
    setJsonMember(view, "freeRate", exact.number("freeRate", timing.storedRate.value_or(timing.freeRate)));
    setNumber(view, "syncDiv", timing.syncDiv);
    setNumber(view, "triggerKey", timing.triggerKey);
    setJsonMember(view, "delayDiv", exact.number("delayDiv", timing.delay));
    setNumber(view, "delayMul", timing.delayMul);
    // Has to come after the last exact.number call, so that the copies of both numbers are in it.
    exact.attachTo(view);
    mergeSteps(view, pattern);
    if (lane == kTargetLane) {
        setNumber(view, "target", static_cast<int>(lanes.lane1Target));
    } else {
        setText(view, "mode", lanes.ratioAbsolute ? "absolute" : "bipolar");
        setFlag(view, "rankEncoded", lanes.rankEncoded);
        setFlag(view, "absDegrees", lanes.absDegrees);
    }
}

// Builds a fresh object with exactly the lane's count of steps and ties, without merging. The
// count has to fit the arrays, as first() demands. The caller takes ownership.
cJSON* liveLaneToJson(const LanePattern& pattern, bool editBroke) {
    const auto count = static_cast<std::size_t>(pattern.count);
    cJSON* object = cJSON_CreateObject();
    ExactCopies exact;
    setFlag(object, "editBroke", editBroke);
    setJsonMember(object, "steps", exact.floatArrayToJson("steps", std::span(pattern.steps).first(count)));
    cJSON* ties = cJSON_AddArrayToObject(object, "ties");
    for (const bool tie : std::span(pattern.ties).first(count)) cJSON_AddItemToArray(ties, cJSON_CreateNumber(tie));
    exact.attachTo(object);
    return object;
}

void writeLanes(cJSON* root, SynthEngine& engine) {
    // One capture serves both the view and the live copy, so their steps come from the same
    // moment.
    const MotionLanes lanes = captureLanes(engine);
    cJSON* live = cJSON_CreateObject();
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        writeLaneView(root, lanes, lane);
        setJsonMember(live, kLiveLaneKeys[lane],
                      liveLaneToJson(lanes.lanes[lane].pattern, engine.lanes().laneLive(lane)));
    }
    setJsonMember(root, "seqLive", live);
}

}  // namespace

std::string buildStateJson(SynthEngine& engine, const PluginExtraState& extra) {
    JsonPtr document = parseJson(extra.uiState);
    if (!cJSON_IsObject(document.get())) document.reset(cJSON_CreateObject());
    cJSON* root = document.get();
    const SoundFlags flags = captureFlags(engine);

    writeWindow(root, extra.editorSize);
    writeTuningAndSample(root, engine, extra.tuning);
    writeSides(root, engine.snapshots());
    // The reader takes 2 or more as the newer feel, and a missing member as the older one because
    // other members are there. Removing it is therefore how the older feel is saved.
    setOrRemove(root, "envFeel", flags.envFeel ? cJSON_CreateNumber(2) : nullptr);
    setNumber(root, "motionCables", 1);
    for (int lfo = 0; lfo < kLfoCount; ++lfo) writeLfo(root, engine, lfo, flags.lfoEnabled[lfo]);
    setText(root, "lfoShapes", lfoShapesToJson(engine.lfoShapes().getLfoShapes()).c_str());
    for (int filter = 0; filter < kFilterCount; ++filter)
        setFlag(root, kFilterLockKeys[filter], flags.filterLock[filter]);
    setText(root, "glideMode", flags.glideSmooth ? "smooth" : "step");
    setFlag(root, "ratioLocked", flags.ratioLocked);
    writeDegrees(root, engine);
    writeLanes(root, engine);
    return printJson(root);
}

}  // namespace virela

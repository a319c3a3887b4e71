/*
 * Saves the engine and its surroundings as one state blob and restores them from it. A load first
 * decodes the blob and reads its settings, and only when both succeed does it bring in the sample,
 * install the sound and replace the MIDI map, UI text and tuning origin. Loads from the host and
 * steps through history share this path and differ in sample, lane and editor size handling. The
 * UI text is kept as printed JSON, so the storing methods parse it, merge into it and print it
 * again.
 */
#include "plugin/state/ProjectState.h"

#include "engine/SynthEngine.h"
#include "plugin/host/MidiLearn.h"
#include "plugin/state/SoundSettings.h"
#include "plugin/state/StateJsonReader.h"
#include "plugin/state/StateJsonWriter.h"

namespace virela {
namespace {

// Every undo step is a load, so the file that is already loaded is not read again.
void installSample(SampleStore& samples, const std::string& path) {
    // The Missing test lets a file that was not found earlier be tried again under an unchanged
    // path.
    if (path != samples.path() || samples.status() == SampleStatus::Missing) samples.loadSample(path);
}

// Each setting is written once, with its final value, so a block that renders meanwhile never plays the defaults.
void install(SynthEngine& engine, const StoredState& stored, const StateSettings& settings) {
    // finishInstall repeats these two steps at the end, so the epoch of a half-installed sound
    // differs from that of the finished one.
    engine.snapshots().clearMarks();
    engine.advanceLoadEpoch();

    installKit(engine.kit(), stored.kit);
    engine.patterns().setLineState(stored.line);
    engine.patterns().setGroove(stored.groove);
    engine.lfoShapes().setLfoShapes(settings.lfoShapes);
    if (settings.scale)
        engine.tuning().installScale(*settings.scale);
    else
        engine.tuning().clearTuning();
    // These come from the settings even when no scale does, so picks from the previous sound
    // cannot outlive it.
    engine.tuning().setRatioLockDegrees(settings.selectedDegrees);
    applyPatchFlags(engine, settings.flags);
    installLanesFromPatch(engine, settings.lanes);
    clearSpareLane(engine);

    for (int index = 0; index < kParamCount; ++index) engine.setParam(index, settings.values[index]);
    for (const int side : {kSideA, kSideB}) engine.snapshots().loadSnapshot(side, settings.sides[side]);
    for (int lane = 0; lane < kMorphLaneCount; ++lane) engine.lanes().setLaneLive(lane, settings.laneLive[lane]);

    finishInstall(engine);
    engine.postLoad().open(engine.sampleRate());
}

}  // namespace

StateBlob ProjectState::captureStateBlob() {
    return savePluginState({.values = liveValues(engine_),
                            .ccMap = midiLearn_.ccMap(),
                            .stateJson = buildStateJson(),
                            .kit = captureKit(engine_.kit()),
                            .line = engine_.patterns().getLineState(),
                            .groove = engine_.patterns().getGroove()});
}

// Both refusals come before the first call that changes the engine; a new check that can fail
// belongs above installSample. The present lanes are captured here because install overwrites
// them.
bool ProjectState::loadPluginState(std::string_view blob, LoadOrigin origin) {
    std::optional<StoredState> stored = decodePluginState(blob);
    if (!stored) return false;
    std::optional<StateSettings> settings = readStateSettings(*stored, captureLanes(engine_));
    if (!settings) return false;

    // A project without a sample keeps the one in use, but undo has to be able to take the first one away again.
    if (settings->samplePath || origin == LoadOrigin::History)
        installSample(engine_.samples(), settings->samplePath.value_or(""));
    install(engine_, *stored, *settings);

    // A blob without a controller map leaves the present assignments in place.
    if (stored->ccMap) midiLearn_.setCcMap(*stored->ccMap);
    extra_.uiState = std::move(stored->stateJson);
    extra_.tuning = std::move(settings->tuningOrigin);
    legacyEnvelope_ = stored->legacyEnvelope;
    // An undo step skips this block and keeps the editor size. A host load without a size keeps
    // the width and height but drops the mark that they were chosen.
    if (origin == LoadOrigin::Host) {
        engine_.lanes().requestClear();
        extra_.editorSize.chosen = false;
        if (settings->editorSize) extra_.editorSize = *settings->editorSize;
    }
    return true;
}

// The qualifier is needed: inside the class the member's name hides the free function that takes
// two arguments.
std::string ProjectState::buildStateJson() { return virela::buildStateJson(engine_, extra_); }

// Detaching hands each member over from the stored tree, so the two documents never own the same
// node. A key that is not stored is passed over. A document that is no object gets no members, yet
// still replaces the text.
void ProjectState::storeUiState(JsonPtr document) {
    const JsonPtr stored = parseJson(extra_.uiState);
    if (cJSON_IsObject(document.get())) {
        for (const char* key : {"windowWidth", "windowHeight", "windowChosen", "tuningFile", "localTuning"})
            if (cJSON* member = cJSON_DetachItemFromObject(stored.get(), key))
                setJsonMember(document.get(), key, member);
    }
    extra_.uiState = printJson(document.get());
}

// The generation counts even when the text is no JSON object; in that case the earlier UI text
// stays.
void ProjectState::storePatchUiState(std::string_view text, std::uint64_t generation) {
    loadGeneration_ = generation;
    JsonPtr document = parseJson(text);
    if (!cJSON_IsObject(document.get())) return;
    setJsonMember(document.get(), "loadGen", cJSON_CreateNumber(static_cast<double>(generation)));
    storeUiState(std::move(document));
}

}  // namespace virela

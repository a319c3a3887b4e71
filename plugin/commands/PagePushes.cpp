/*
 * Turns the plug-in's state into scripts and runs them in the connected editor. What the page will
 * repeat in its next UI state is noted in `echo_`, which `DocumentCommands::onUiState` takes and
 * clears, so that the repetition does not count as the user's edit.
 */
#include "plugin/commands/PagePushes.h"

#include <array>
#include <cmath>

#include "editor/PageScripts.h"
#include "editor/ScriptText.h"
#include "editor/WebViewHost.h"
#include "library/RecordJson.h"
#include "plugin/PluginCore.h"

namespace virela {

void PagePushes::connect(WebViewHost* editor) {
    editor_ = editor;
    // Set and cleared together with `editor_`, so the core has a page link only while an editor is
    // connected.
    core_.page = editor ? this : nullptr;
}

void PagePushes::runScript(std::string_view script) {
    if (editor_) editor_->runScript(script);
}

void PagePushes::pushFullState() {
    // Needed because the calls below use `editor_` directly, not only through `runScript`.
    if (!editor_) return;
    core_.engine.fader().requestReport();
    for (int index = 0; index < kParamCount; ++index)
        editor_->pushParam(index, paramToNormalized(index, core_.engine.getParam(index)));
    pushDocuments();
    editor_->resyncFeed();
    pushTuning();
    pushLinePatternAndGroove();
    // Makes the page's answer to this push count as nothing to save.
    echo_.fullState = true;
}

void PagePushes::pushDocuments() {
    const Snapshots& snapshots = core_.engine.snapshots();
    // With neither a UI state nor a snapshot the document is empty, but its script is still sent.
    const bool hasState =
        !core_.state.uiState().empty() || snapshots.getSnapshot(kSideA) || snapshots.getSnapshot(kSideB);
    // Building the document can still change the sides, so their generations are read after it.
    const std::string document = hasState ? core_.state.buildStateJson() : "";
    runScript(snapshotSeqScript(snapshots.newestGeneration(kSideA), snapshots.newestGeneration(kSideB)));
    runScript(uiStateScript(document));
}

// A local tuning comes with the next feed tick, but the page's start-up waits for a master's.
void PagePushes::pushTuning() {
    Tuning& tuning = core_.engine.tuning();
    const bool connected = tuning.isMtsConnected();
    runScript(mtsStatusScript(connected));
    // A connection without a valid tuning yet sends the status alone.
    if (connected) {
        if (const TuningInfo info = tuning.getTuningInfo(); info.valid())
            runScript(tuningScript(info, TuningLabels::Without));
    }
    runScript(degreesScript(core_.uiFeed.frames.latest().selectedRatios));
}

void PagePushes::pushSampleState() {
    // In the order of the status values, which serve as the index; a new status needs its name at
    // the same place.
    constexpr std::array kStatusNames{"none", "loaded", "missing"};
    const SampleStore& samples = core_.engine.samples();
    runScript(sampleStateScript(samples.path(), kStatusNames[static_cast<std::size_t>(samples.status())]));
}

void PagePushes::pushUndoState(bool canUndo, bool canRedo) { runScript(undoStateScript(canUndo, canRedo)); }

void PagePushes::pushSnapshotParam(int side, int index, double value) {
    // A value that is not finite is dropped before the echo is noted, so the echo lists only what
    // was sent.
    if (!editor_ || !std::isfinite(value)) return;
    runScript(snapshotParamScript(side, index, value));
    // One bit for each side and parameter: parameter 5 is bit 5 for side 0 and bit `kParamCount` +
    // 5 for side 1.
    echo_.snapshotParams.set(static_cast<std::size_t>(side) * kParamCount + index);
}

void PagePushes::pushSnapshotSide(int side) {
    // Cuts the side out of the whole state document, so the page gets it in the form it is saved
    // in. A side without a snapshot is sent as empty text.
    const JsonPtr state = parseJson(core_.state.buildStateJson());
    const cJSON* snapshot = jsonMember(state.get(), side == kSideA ? "snapshotADsp" : "snapshotBDsp");
    runScript(snapshotSideScript(side, cJSON_IsObject(snapshot) ? printJson(snapshot) : ""));
}

void PagePushes::pushLfoShapes() {
    runScript(guardedCallScript("virelaSetLfoShapes", lfoShapesToJson(core_.engine.lfoShapes().getLfoShapes())));
}

// Also sends the LFO shapes and the sample state, so `pushFullState` and `onApplyPatch` need no
// calls of their own for these.
void PagePushes::pushLinePatternAndGroove() {
    const PatternStore& patterns = core_.engine.patterns();
    runScript(guardedCallScript("virelaSetLinePattern", linePatternToJson(patterns.getLineState())));
    pushLfoShapes();
    pushSampleState();
    runScript(guardedCallScript("virelaSetGroove", grooveToJson(patterns.getGroove())));
}

}  // namespace virela

#include "plugin/commands/DocumentCommands.h"

#include "editor/PageScripts.h"
#include "engine/tuning/ScalaParser.h"
#include "library/FileSafety.h"
#include "plugin/PluginCore.h"
#include "plugin/commands/ChangeWatch.h"
#include "plugin/commands/DegreeCleanup.h"
#include "plugin/state/BinarySections.h"
#include "plugin/state/ScaleJson.h"
#include "plugin/state/SnapshotJson.h"

namespace virela {
namespace {

constexpr std::size_t kMaxUiStateBytes = 65'536;

std::optional<std::uint64_t> viewGeneration(std::string_view json) {
    const JsonPtr document = json.size() <= kMaxUiStateBytes ? parseJson(json) : nullptr;
    if (!document) return std::nullopt;
    return readGeneration(jsonMember(document.get(), "loadGen"));
}

}  // namespace

void DocumentCommands::noteChange() { core_.undo.noteUndoableChange(UndoHistory::Change::Other); }

void DocumentCommands::onUiState(std::string_view json) {
    if (refusedGeneration_ && viewGeneration(json) == refusedGeneration_) return;
    const PagePushes::Echo echo = pushes_.takeEcho();
    const bool edited = json != lastPageUiState_ && !stateDocsEqual(lastPageUiState_, json, echo.snapshotParams);
    lastPageUiState_ = json;
    if (edited) core_.undo.noteUndoableChange(UndoHistory::Change::ParameterOnly);

    // The page answers a full push with the same state in its own words, which is nothing to save.
    if (edited && !echo.fullState)
        markDirtyIfChanged(core_, [&] { storeUiState(json); });
    else
        storeUiState(json);
    // A press that ended before the page told this state, such as one on the theme or on a knob that did not move,
    // leaves its entry open for what it led to; a state that differs from the entry's start by how the editor looks
    // alone, or by nothing, leaves no Undo on offer.
    if (edited && !core_.undo.holdActive()) core_.undo.forgetChangeThatLeftNothing();
}

void DocumentCommands::storeUiState(std::string_view json) {
    JsonPtr document = json.size() <= kMaxUiStateBytes ? parseJson(json) : nullptr;
    if (!document) return;
    const auto generation = readGeneration(jsonMember(document.get(), "loadGen"));
    const bool fromBeforeLastPatch = generation && *generation < core_.state.loadGeneration();
    if (!fromBeforeLastPatch) core_.state.storeUiState(std::move(document));
}

void DocumentCommands::onApplyPatch(std::string_view json) {
    core_.undo.beginUndoableChange();
    noteChange();
    core_.undo.markPatchEntry();

    PatchDocument patch;
    std::string error;
    if (!parsePatchDocument(json, patch, error)) {
        const auto generation = readGeneration(jsonMember(parseJson(json).get(), "gen"));
        if (generation.value_or(0) > 0) refusedGeneration_ = generation;
        pushes_.runScript(applyPatchDoneScript(generation.value_or(0), false, error));
        pushes_.pushFullState();  // the page already shows the patch
        return;
    }
    core_.applyPatch(patch);
    refusedGeneration_.reset();
    // The page's next state is weighed against the one that the patch brought, in the page's own words.
    const JsonPtr carried = parseJson(patch.uiState);
    if (cJSON_IsObject(carried.get())) {
        setJsonMember(carried.get(), "loadGen", cJSON_CreateNumber(static_cast<double>(patch.gen)));
        lastPageUiState_ = printJson(carried.get());
    }
    pushes_.pushLinePatternAndGroove();
    core_.undo.markDirty();
    core_.undo.forgetChangeThatLeftNothing();
    pushes_.runScript(applyPatchDoneScript(patch.gen, true, ""));
}

void DocumentCommands::onLoadTuningFile(std::string_view name, std::string_view bytes) {
    noteChange();
    const std::optional<ScaleRecord> scale = parseScalaScale(bytes, name);
    if (scale) {
        core_.engine.tuning().installScale(*scale);
        core_.state.setTuningOrigin(TuningOrigin::fromFile(std::string(name)));
    }
    pushes_.runScript(tuningLoadResultScript(name, scale ? "" : bytes.empty() ? "unreadable" : "refused"));
}

void DocumentCommands::onTuningEmbed(const EmbeddedTuning& tuning) {
    noteChange();
    const auto scale = buildScaleRecord(tuning.name, tuning.period, tuning.intervals, tuning.labels);
    if (!scale) return;
    core_.engine.tuning().installScale(*scale);
    core_.state.setTuningOrigin(TuningOrigin::embedded());
}

void DocumentCommands::onClearTuning() {
    noteChange();
    core_.engine.tuning().clearTuning();
    core_.state.setTuningOrigin({});
}

void DocumentCommands::onRatioSelection(std::span<const DegreePick> picks) {
    Tuning& tuning = core_.engine.tuning();
    const bool isEdit = !degreesMatchScale(tuning.selectedDegrees(), picks, core_.uiFeed.frames.latest().tuning);
    const UndoableCommandScope scope(core_.undo, isEdit);
    if (isEdit) noteChange();
    tuning.setRatioLockDegrees(picks);
}

void DocumentCommands::onSamplePath(const std::string& path) {
    noteChange();
    core_.engine.samples().loadSample(path);
    core_.undo.markDirty();
    pushes_.pushSampleState();
}

void DocumentCommands::onSeqSteps(int lane, std::span<const float> steps) {
    noteChange();
    core_.engine.editLaneSteps(lane, steps);
}

void DocumentCommands::onSeqTies(int lane, std::span<const bool> ties) {
    noteChange();
    core_.engine.editLaneTies(lane, ties);
}

void DocumentCommands::onKitFile(KitFileAction action, const std::string& path) {
    noteChange();
    if (path.empty()) return;
    if (action == KitFileAction::Save)
        writeFileAtomically(path, writeKitFile(core_.engine.kit()));
    else if (const auto bytes = readWholeFile(path))
        loadKitFile(core_.engine.kit(), *bytes);
}

}  // namespace virela

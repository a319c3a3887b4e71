/*
 * Turns one named number from the page into a gesture, an undo step, a setting or a parameter
 * edit. onParamOrCommand sorts by name: gesture and history messages go straight to the undo
 * history, other names with two leading underscores run inside an undoable scope, and the rest
 * must name a parameter. Edits to parameters and to the line pattern are noted in that same
 * history, and a changed line is pushed back to the page. startLine joins the two, since it may
 * roll a line before it edits the run parameter.
 */
#include "plugin/commands/ParamCommands.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Saturate.h"
#include "editor/PageScripts.h"
#include "plugin/PluginCore.h"
#include "plugin/commands/ChangeWatch.h"
#include "plugin/commands/SettingCommands.h"

namespace virela {
namespace {

using Change = UndoHistory::Change;

constexpr std::uint64_t kRandomStream = 0x5EED;

// The address tells apart instances made in the same tick, and the clock tells apart runs that get
// the same address.
std::uint64_t uniqueSeed(const void* instance) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return reinterpret_cast<std::uintptr_t>(instance) ^ static_cast<std::uint64_t>(ticks);
}

}  // namespace

ParamCommands::ParamCommands(PluginCore& core, PagePushes& pushes)
    : core_(core), pushes_(pushes), rng_(uniqueSeed(this), kRandomStream) {}

void ParamCommands::onParamOrCommand(std::string_view name, double value) {
    UndoHistory& undo = core_.undo;
    if (name == "__hold") {
        value > 0.5 ? undo.beginHold() : undo.endHold();
    } else if (name == "__ready") {
        greetPage();
    } else if (name == "__undo" || name == "__redo") {
        undo.undoRedo(name == "__undo" ? UndoHistory::Step::Undo : UndoHistory::Step::Redo);
        // Answered even when there was nothing to step to, so that the page never waits for the step for good.
        pushes_.runScript(historyStepDoneScript());
    } else if (name.starts_with("__")) {
        const UndoableCommandScope scope(undo, true);
        runCommand(name, value);
    } else if (const int index = paramIndexByName(name);
               index >= 0 && !isLegacyModParam(index) && std::isfinite(value)) {
        editParam(index, value);
    }
}

void ParamCommands::endAbandonedHold() {
    if (core_.undo.holdActive()) core_.undo.endHold();
}

void ParamCommands::greetPage() {
    endAbandonedHold();
    // A new page counts its patches from the start.
    core_.state.resetLoadGeneration();
    pushes_.pushFullState();
    core_.undo.resendUndoState();
}

void ParamCommands::runCommand(std::string_view name, double value) {
    if (name == "__lineRoll") return rollLine(value >= 1.5);
    if (name == "__lineStep") return editLineStep(value);
    if (name == "__lineStart") return startLine(value);
    // One that sends a setting as it stands must not keep the gesture around it from being dropped.
    noteUndoableIfChanged(core_, [&] { applySettingCommand(core_, name, value); });
}

void ParamCommands::editParam(int index, double normalized) {
    UndoHistory& undo = core_.undo;
    const double plain = paramToPlain(index, normalized);
    // Compared before setParam, which would make both values equal. An edit that lands on the
    // current value begins no undoable change, but within a gesture it still counts as a page
    // edit.
    const bool moves = !isSameParamValue(index, plain, core_.engine.getParam(index));
    if (moves) undo.beginUndoableChange();
    if (moves || undo.holdActive()) undo.markPageEdited();

    core_.engine.setParam(index, plain);
    core_.engine.snapshots().markMorphDirty(index);
    undo.noteUndoableChange(Change::ParameterOnly);
    core_.hostParams.publishPageEdit(index, undo.holdActive());
    if (core_.host.canUseHostParams()) core_.host.requestParamFlush();
}

void ParamCommands::rollLine(bool keepCells) {
    core_.undo.noteUndoableChange(Change::Other);
    PatternStore& patterns = core_.engine.patterns();
    keepCells ? patterns.lineStep(rng_.next()) : patterns.lineRoll(rng_.next());
    publishLine();
}

void ParamCommands::editLineStep(double packedEdit) {
    LinePattern line = core_.engine.patterns().getLineState();
    // The edit is made on a copy, so a missing line or a refused edit leaves both the stored
    // pattern and the undo history as they were.
    if (!line.exists() || !applyLineStepValue(line, packedEdit)) return;
    core_.undo.noteUndoableChange(Change::Other);
    core_.engine.patterns().setLineState(line);
    publishLine();
}

void ParamCommands::startLine(double mode) {
    // NaN and infinity become 0, and the rest is rounded and held to the range: 1.6 gives 2, 7
    // gives 2 and -3 gives 0.
    const int runMode = std::clamp(saturateRound(finiteOr(mode, 0.0)), 0, 2);
    if (runMode > 0 && !core_.engine.patterns().getLineState().exists()) rollLine(false);
    // editParam expects a normalised value, so the mode is converted here and back there.
    editParam(kParamLineRun, paramToNormalized(kParamLineRun, runMode));
}

void ParamCommands::publishLine() {
    pushes_.pushLinePatternAndGroove();
    core_.undo.markDirty();
}

}  // namespace virela

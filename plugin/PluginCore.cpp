/*
 * Builds the components of an instance and installs patches into them. A patch goes in by steps
 * whose order matters: tuning, patterns and shapes first, then the parameters, the lanes, the two
 * morph sides and last the crossfader. Parameter changes are reported to the host's side on the
 * way, and a flush is requested once everything is in place. Side values that change later are
 * taken from the engine and passed to an open page.
 */
#include "plugin/PluginCore.h"

#include "resources/Resources.h"

namespace virela {
namespace {

// Compares what the engine holds before and after, not the value passed in, so a set that leaves
// the engine's value as it was reports nothing. The gesture is prolonged either way.
void applyParam(PluginCore& core, int index, double value) {
    const double before = core.engine.getParam(index);
    core.engine.setParam(index, value);
    if (core.engine.getParam(index) != before) core.hostParams.reportChange(index);
    core.hostParams.prolongGesture(index);
}

// Takes the values as a copy, because an announced bend range replaces the patch's own below. A
// negative range leaves the patch's value in place.
void applyParams(PluginCore& core, ParamValues values) {
    // The bend range that a controller announced describes the controller, so it outlasts the sound.
    if (const double announced = core.engine.expression().memberBendRange(); announced >= 0.0) {
        values[kParamExprBendRange] = announced;
        core.uiFeed.hostChanges[kParamExprBendRange].post(paramToNormalized(kParamExprBendRange, announced));
    }
    // The crossfader is left to applyPatch, which sets it after the sides are loaded.
    for (int index = 0; index < kParamCount; ++index)
        if (index != kParamCrossfader) applyParam(core, index, values[index]);
}

// Works on a copy, so the patch's own sides stay as parsed. A side that is not valid is still
// loaded, but gets neither filled-in fields nor a new generation.
void applySides(Snapshots& snapshots, SidePair sides) {
    snapshots.clearMarks();
    for (const int side : {kSideA, kSideB}) {
        if (sides[side].valid) {
            snapshots.fillUnsetPresetFields(sides[side]);
            sides[side].generation = snapshots.nextGeneration();
        }
        snapshots.loadSnapshot(side, sides[side]);
    }
}

}  // namespace

PluginCore::PluginCore(HostProxy& hostProxy, UndoHistory::Clock clock)
    : host(hostProxy), undo(hostProxy, page, engine, hostParams, state, std::move(clock)) {
    PatchDocument patch;
    std::string error;
    // If the default patch does not parse, the engine keeps the values it was constructed with.
    if (parsePatchDocument(resources::defaultPatch(), patch, error)) applyPatch(patch);
    // A host reads a new instance's values by itself. Told of them, it would count its project as changed.
    hostParams.forgetReportedChanges();
}

void PluginCore::applyPatch(const PatchDocument& patch) {
    applyPatchFlags(engine, patch.flags);
    if (patch.afxMode) engine.kit().setAfxMode(*patch.afxMode);
    if (patch.samplePath) {
        engine.samples().loadSample(*patch.samplePath);
        if (page) page->pushSampleState();
    }
    if (patch.tuning) {
        engine.tuning().installScale(*patch.tuning);
        state.setTuningOrigin(TuningOrigin::embedded());
    }
    if (!patch.selectedDegrees.empty()) engine.tuning().setRatioLockDegrees(patch.selectedDegrees);
    engine.patterns().setLineState(patch.line);
    engine.patterns().setGroove(patch.groove);
    if (patch.lfoShapes) engine.lfoShapes().setLfoShapes(*patch.lfoShapes);

    applyParams(*this, patch.params);
    // The sides take the lane settings that they lack from the engine, so the lanes go first.
    installLanesFromPatch(engine, patch.lanes);
    engine.lanes().requestClear();
    applySides(engine.snapshots(), patch.sides);
    applyParam(*this, kParamCrossfader, patch.crossfader);
    state.storePatchUiState(patch.uiState, patch.gen);

    finishInstall(engine);
    host.requestParamFlush();
}

void PluginCore::pushSnapshotParams() {
    Snapshots& snapshots = engine.snapshots();
    if (!snapshots.takeSnapshotPushWanted()) return;
    for (int index = 0; index < kParamCount; ++index) {
        for (const int side : {kSideA, kSideB}) {
            // Taken before the page is checked, so this happens with no editor open too.
            const std::optional<double> value = snapshots.takeSnapshotMirror(side, index);
            if (value && page) page->pushSnapshotParam(side, index, *value);
        }
    }
}

}  // namespace virela

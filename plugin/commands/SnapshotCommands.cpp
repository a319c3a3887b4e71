#include "plugin/commands/SnapshotCommands.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "editor/PageScripts.h"
#include "engine/morph/MorphRules.h"
#include "plugin/PluginCore.h"
#include "plugin/commands/ChangeWatch.h"
#include "plugin/state/Migrations.h"
#include "plugin/state/SnapshotJson.h"

namespace virela {
namespace {

using Change = UndoHistory::Change;

constexpr std::size_t kMaxMergeBytes = 65'536;

void keepUnsetFields(PatchSlot& slot, const PatchSlot& current) {
    const auto keep = [](auto& field, const auto& held) {
        if (!field) field = held;
    };
    for (int filter = 0; filter < kFilterCount; ++filter) keep(slot.filterLock[filter], current.filterLock[filter]);
    for (int index = 0; index < kMorphLaneCount; ++index) {
        PatchLane& lane = slot.lanes[index];
        const PatchLane& held = current.lanes[index];
        keep(lane.rate, held.rate);
        keep(lane.runMode, held.runMode);
        keep(lane.syncDiv, held.syncDiv);
        keep(lane.delay, held.delay);
        keep(lane.delayMul, held.delayMul);
    }
}

// The plain values that an object of normalised ones names.
std::vector<std::pair<int, double>> readMergeValues(std::string_view json) {
    std::vector<std::pair<int, double>> values;
    const JsonPtr root = json.size() <= kMaxMergeBytes ? parseJson(json) : nullptr;
    if (!cJSON_IsObject(root.get())) return values;
    for (const cJSON* member : JsonItems(root.get())) {
        const int index = paramIndexByName(member->string);
        if (const auto value = jsonNumber(member); value && index >= 0)
            values.emplace_back(index, isLegacyModParam(index) ? 0.0 : paramToPlain(index, *value));
    }
    return values;
}

}  // namespace

// A capture of the sound that a side already holds, or a side sent back as it was told, is no change. A capture that
// leaves the drawn shapes as they were changes only what the sides play, so the end of its gesture drops it when that
// sounds as before, as it drops a knob that comes back.
void SnapshotCommands::onSnapshot(int side, std::string_view json) {
    const StateBlob before = core_.state.captureStateBlob();
    const LfoShapeSet shapes = core_.engine.lfoShapes().getLfoShapes();
    const bool captured = installSide(side, json);
    if (stateBlobsEqual(before, core_.state.captureStateBlob())) return;
    if (captured && shapes == core_.engine.lfoShapes().getLfoShapes()) {
        core_.undo.markPageEdited();
        core_.undo.noteUndoableChange(Change::ParameterOnly);
    } else {
        core_.undo.noteUndoableChange(Change::Other);
    }
}

// Whether it installed a capture.
bool SnapshotCommands::installSide(int side, std::string_view json) {
    std::optional<PageSnapshot> sent = snapshotFromJsonText(json);
    if (!sent) {
        core_.engine.snapshots().clearSnapshot(side);
        pushes_.runScript(snapshotTakenScript(side));
        return false;
    }

    PatchSlot& slot = sent->slot;
    if (core_.state.legacyEnvelope()) applyLegacyEnvelopeFix(slot);
    for (const LegacyModGroup& group : legacyModTable)
        slot.value[group.start] = slot.value[group.end] = slot.value[group.shift] = 0.0;
    if (sent->hasGeneration) {
        installResent(side, slot);
        return false;
    }
    // Answered after all that it makes the plug-in tell, so that the page knows what comes next is of this side.
    const bool captured = installCaptured(side, slot);
    pushes_.runScript(snapshotTakenScript(side));
    return captured;
}

void SnapshotCommands::installResent(int side, PatchSlot& slot) {
    Snapshots& snapshots = core_.engine.snapshots();
    if (slot.generation < snapshots.newestGeneration(side)) return pushes_.pushSnapshotSide(side);

    if (const auto current = snapshots.getSnapshot(side)) keepUnsetFields(slot, *current);
    snapshots.fillUnsetPresetFields(slot);
    snapshots.loadSnapshot(side, slot);
}

bool SnapshotCommands::installCaptured(int side, PatchSlot& slot) {
    // The page may not have seen the state that was just loaded, and would overwrite it with the old sound.
    if (core_.engine.postLoad().isOpen()) {
        refuse(side);
        return false;
    }

    Snapshots& snapshots = core_.engine.snapshots();
    snapshots.fillUnsetPresetFields(slot);
    slot.generation = snapshots.nextGeneration();
    slot.lanes[kRatioLane].absDegrees = audibleAbsDegrees();
    slot.lanes[kTargetLane].absDegrees = false;  // only the ratio lane has degrees
    snapshots.loadSnapshot(side, slot);
    copyActiveShapesTo(side);
    snapshots.applyPendingParams();
    const int other = otherSide(side);
    if (snapshots.takeSidePushWanted(other)) pushes_.pushSnapshotSide(other);
    return true;
}

void SnapshotCommands::refuse(int side) {
    std::fprintf(stderr,
                 "[virela] onSnapshot: refused an ungenerationed side-%d install inside the post-load window; "
                 "refusals this instance: %u\n",
                 side, ++snapshotRefusals_);
    pushes_.pushSnapshotSide(side);
}

// While both sides carry the ratio lane, it is the active side's setting that sounds.
bool SnapshotCommands::audibleAbsDegrees() const {
    SynthEngine& engine = core_.engine;
    const std::array sides{engine.snapshots().getSnapshot(kSideA), engine.snapshots().getSnapshot(kSideB)};
    for (const auto& side : sides)
        if (!side || !side->lanes[kRatioLane].present) return engine.lanes().ratioModes().absDegrees.load();
    return sides[engine.fader().activeSide()]->lanes[kRatioLane].absDegrees;
}

// A capture takes what is heard, and that includes the drawn shapes.
void SnapshotCommands::copyActiveShapesTo(int side) {
    const int active = core_.engine.fader().activeSide();
    if (side == active) return;
    LfoShapeStore& shapes = core_.engine.lfoShapes();
    for (int lfo = 0; lfo < kLfoCount; ++lfo) shapes.setLfoShape(lfo, side, shapes.getLfoShape(lfo, active));
    pushes_.pushLfoShapes();
}

void SnapshotCommands::onSnapshotMerge(int side, std::string_view json) {
    noteUndoableIfChanged(core_, [&] { mergeIntoSide(side, json); });
}

void SnapshotCommands::mergeIntoSide(int side, std::string_view json) {
    const auto values = readMergeValues(json);
    if (values.empty()) return;

    Snapshots& snapshots = core_.engine.snapshots();
    snapshots.applyPendingParams();
    std::optional<PatchSlot> slot = snapshots.getSnapshot(side);
    if (!slot) return;
    for (const auto& [index, value] : values) {
        slot->value[index] = value;
        slot->present[index] = true;
    }
    slot->generation = snapshots.nextGeneration();
    snapshots.loadSnapshot(side, *slot);
}

void SnapshotCommands::onSnapshotClear(int side) {
    noteUndoableIfChanged(core_, [&] { core_.engine.snapshots().clearSnapshot(side); });
}

}  // namespace virela

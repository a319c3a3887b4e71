#pragma once

#include "plugin/PluginCore.h"
#include "plugin/undo/StateComparison.h"

namespace virela {

// Runs a command and tells the host if it changed the saved state. The undo history does that only for changes inside
// one of its entries, and the page also sends commands outside them, many of which change nothing.
template <typename Command>
void markDirtyIfChanged(PluginCore& core, Command command) {
    if (core.undo.isDirty()) return command();
    const StateBlob before = core.state.captureStateBlob();
    command();
    if (!stateBlobsEqual(before, core.state.captureStateBlob())) core.undo.markDirty();
}

// Runs a command and, if it changed the saved state, counts it in the open undo entry. The page sends many that change
// nothing, such as a side just as the plug-in holds it, and those must leave the entry as it was.
template <typename Command>
void noteUndoableIfChanged(PluginCore& core, Command command) {
    const StateBlob before = core.state.captureStateBlob();
    command();
    if (!stateBlobsEqual(before, core.state.captureStateBlob()))
        core.undo.noteUndoableChange(UndoHistory::Change::Other);
}

}  // namespace virela

/*
 * Binds each page hook to its handler, wrapped so that the state mutex is held for the whole call.
 * `plain` adds only the lock, while `watched` puts `markDirtyIfChanged` around the handler inside
 * that lock.
 */
#include "plugin/commands/PageCommands.h"

#include <functional>
#include <mutex>

#include "plugin/PluginCore.h"
#include "plugin/commands/ChangeWatch.h"
#include "plugin/commands/GrooveCommands.h"
#include "plugin/commands/LfoShapeCommands.h"

namespace virela {

PageHooks PageCommands::hooks() {
    // Both take a handler with its first arguments. The plain kind tells the host of its changes by itself.
    const auto plain = [&core = core_](auto... bound) {
        // `bind_front` copies its arguments, which is why the free functions below get the core
        // and the pushes through `std::ref`.
        return [&core, handler = std::bind_front(bound...)](const auto&... arguments) {
            const std::scoped_lock lock(core.stateMutex);
            handler(arguments...);
        };
    };
    const auto watched = [&](auto... bound) {
        return plain([&core = core_, handler = std::bind_front(bound...)](const auto&... arguments) {
            // Wrapped by `plain`, so the comparison and the handler run under one lock, with no
            // other holder of the mutex in between.
            markDirtyIfChanged(core, [&] { handler(arguments...); });
        });
    };

    // The hooks keep pointers to this object's members, so it must outlive them. A plain handler
    // that changes the state has to mark it dirty itself, as `onSamplePath` does after loading;
    // the tuning handlers contain no such mark and rely on `watched`.
    return {
        .onParamOrCommand = plain(&ParamCommands::onParamOrCommand, &params_),
        .onUiState = plain(&DocumentCommands::onUiState, &documents_),
        .onApplyPatch = plain(&DocumentCommands::onApplyPatch, &documents_),
        .onSeqSteps = watched(&DocumentCommands::onSeqSteps, &documents_),
        .onSeqTies = watched(&DocumentCommands::onSeqTies, &documents_),
        .onRatioSelection = watched(&DocumentCommands::onRatioSelection, &documents_),
        .onLoadTuningFile = watched(&DocumentCommands::onLoadTuningFile, &documents_),
        .onSamplePath = plain(&DocumentCommands::onSamplePath, &documents_),
        .onClearTuning = watched(&DocumentCommands::onClearTuning, &documents_),
        .onGrooveCommand = plain(handleGrooveMessage, std::ref(core_), std::ref(pushes_)),
        .onLfoShapeCommand = plain(handleLfoShapeMessage, std::ref(core_), std::ref(pushes_)),
        .onTuningEmbed = watched(&DocumentCommands::onTuningEmbed, &documents_),
        .onSnapshot = watched(&SnapshotCommands::onSnapshot, &snapshots_),
        .onSnapshotClear = watched(&SnapshotCommands::onSnapshotClear, &snapshots_),
        .onSnapshotMerge = watched(&SnapshotCommands::onSnapshotMerge, &snapshots_),
        .onKitFile = watched(&DocumentCommands::onKitFile, &documents_),
        .onPageLost = plain(&ParamCommands::endAbandonedHold, &params_),
    };
}

}  // namespace virela

#pragma once

#include <mutex>

#include "engine/SynthEngine.h"
#include "model/UiFeed.h"
#include "plugin/PageLink.h"
#include "plugin/host/HostParams.h"
#include "plugin/host/HostProxy.h"
#include "plugin/host/MidiLearn.h"
#include "plugin/state/PatchDocument.h"
#include "plugin/state/ProjectState.h"
#include "plugin/undo/UndoHistory.h"

namespace virela {

// The components of one instance, which the host's calls and the page's commands both work on. It starts with the
// built-in default patch. Like the engine in it, it lives on the heap and never moves.
struct PluginCore {
    explicit PluginCore(HostProxy& hostProxy, UndoHistory::Clock clock = std::chrono::steady_clock::now);

    // Installs a parsed patch as one operation. Main thread.
    void applyPatch(const PatchDocument& patch);

    // Sends an open editor the side values that automation and the morph have changed. Main thread.
    void pushSnapshotParams();

    // Some hosts save and load from threads of their own. So whoever enters on behalf of the main thread holds this for
    // the whole call, and the components need no locks. It is recursive because a host may answer a notification by
    // saving. The audio thread never takes it.
    std::recursive_mutex stateMutex;

    HostProxy& host;
    PageLink* page = nullptr;  // set while an editor is open
    SynthEngine engine;
    UiFeed uiFeed;
    HostParams hostParams{engine};
    MidiLearn midiLearn;
    ProjectState state{engine, midiLearn};
    UndoHistory undo;
};

}  // namespace virela

#pragma once

#include "editor/PageHooks.h"
#include "plugin/commands/DocumentCommands.h"
#include "plugin/commands/PagePushes.h"
#include "plugin/commands/ParamCommands.h"
#include "plugin/commands/SnapshotCommands.h"

namespace virela {

// The handlers behind the page hooks. Main thread.
class PageCommands {
public:
    PageCommands(PluginCore& core, PagePushes& pushes)
        : core_(core), pushes_(pushes), params_(core, pushes), documents_(core, pushes), snapshots_(core, pushes) {}

    // Each hook runs its handler under the state mutex.
    PageHooks hooks();

private:
    PluginCore& core_;
    PagePushes& pushes_;
    ParamCommands params_;
    DocumentCommands documents_;
    SnapshotCommands snapshots_;
};

}  // namespace virela

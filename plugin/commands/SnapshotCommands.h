#pragma once

#include <string_view>

#include "model/PatchSlot.h"
#include "plugin/commands/PagePushes.h"

namespace virela {

// The page's commands for the two sides of the morph. Main thread, under the state mutex.
//
// A side that the page sends back carries the generation that it was told, and loses to a newer one. A side without a
// generation is a fresh capture.
class SnapshotCommands {
public:
    SnapshotCommands(PluginCore& core, PagePushes& pushes) : core_(core), pushes_(pushes) {}

    // A text that cannot be read clears the side.
    void onSnapshot(int side, std::string_view json);
    void onSnapshotMerge(int side, std::string_view json);
    void onSnapshotClear(int side);

private:
    bool installSide(int side, std::string_view json);
    void mergeIntoSide(int side, std::string_view json);
    void installResent(int side, PatchSlot& slot);
    bool installCaptured(int side, PatchSlot& slot);
    void refuse(int side);
    bool audibleAbsDegrees() const;
    void copyActiveShapesTo(int side);

    PluginCore& core_;
    PagePushes& pushes_;
    unsigned snapshotRefusals_ = 0;
};

}  // namespace virela

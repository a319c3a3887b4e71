#pragma once

namespace virela {

// What the plug-in's components ask of an open editor. Main thread.
class PageLink {
public:
    virtual void pushFullState() = 0;
    virtual void pushSampleState() = 0;
    virtual void pushUndoState(bool canUndo, bool canRedo) = 0;
    // One value of morph side 0 (A) or 1 (B) that the plug-in changed itself, in plain units.
    virtual void pushSnapshotParam(int side, int index, double value) = 0;

protected:
    ~PageLink() = default;
};

}  // namespace virela

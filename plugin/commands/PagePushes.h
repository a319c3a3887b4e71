#pragma once

#include <string_view>
#include <utility>

#include "plugin/PageLink.h"
#include "plugin/undo/StateComparison.h"

namespace virela {

struct PluginCore;
class WebViewHost;

// Tells the page about the plug-in's state. Without an editor every push does nothing. Main thread, under the state
// mutex.
class PagePushes final : public PageLink {
public:
    explicit PagePushes(PluginCore& core) : core_(core) {}

    // Null when the editor closes.
    void connect(WebViewHost* editor);

    // Brings a freshly loaded page up to date, or one whose sound was replaced behind it.
    void pushFullState() override;
    void pushSampleState() override;
    void pushUndoState(bool canUndo, bool canRedo) override;
    void pushSnapshotParam(int side, int index, double value) override;
    void pushSnapshotSide(int side);
    void pushLfoShapes();
    void pushLinePatternAndGroove();
    void runScript(std::string_view script);

    // What the page's next UI state will show that is not the user's doing.
    struct Echo {
        PushedSnapshotParams snapshotParams;
        bool fullState = false;
    };
    Echo takeEcho() { return std::exchange(echo_, {}); }

private:
    void pushDocuments();
    void pushTuning();

    PluginCore& core_;
    WebViewHost* editor_ = nullptr;
    Echo echo_;
};

}  // namespace virela

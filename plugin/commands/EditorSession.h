#pragma once

#include <memory>
#include <optional>

#include "base/Clap.h"
#include "editor/WebViewHost.h"
#include "platform/Desktop.h"
#include "plugin/commands/PageCommands.h"
#include "plugin/commands/PagePushes.h"

namespace virela {

// The plug-in's side of the gui extension: opens and closes the editor, binds it to the page's commands, and agrees on
// its size with the host. Main thread.
class EditorSession {
public:
    explicit EditorSession(PluginCore& core) : core_(core), pushes_(core), commands_(core, pushes_) {}
    ~EditorSession() { release(); }

    static bool guiIsApiSupported(const char* api, bool floating);
    bool guiCreate(bool floating);
    void guiDestroy();
    bool guiSetParent(platform::NativeWindow parent);

    bool guiSetScale(double scale);
    platform::PixelSize guiGetSize() const;
    void guiSetSize(platform::PixelSize size);

    void onTimer(clap_id timer);

private:
    bool startPolling();
    void release();
    void updateEditorSize();
    void storeSize(platform::PixelSize size, bool chosen);

    PluginCore& core_;
    PagePushes pushes_;
    PageCommands commands_;

    std::unique_ptr<platform::Desktop> desktop_;
    std::unique_ptr<WebViewHost> editor_;
    std::optional<clap_id> pollTimer_;
    bool parentAttached_ = false;

    std::optional<double> guiScale_;
    platform::PixelSize computedSize_;
};

}  // namespace virela

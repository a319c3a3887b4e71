#pragma once

#include <memory>

#include "tools/hosting/HostedPlugin.h"

namespace virela::hosting {

// A top-level X11 window that shows a plug-in's editor for as long as it exists. Main thread only.
class EditorWindow {
public:
    static bool hasDisplay();

    explicit EditorWindow(HostedPlugin& plugin);
    ~EditorWindow();

    platform::NativeWindow id() const;

    // Keeps the sizes of window and editor in step. False once the user has asked to close the window.
    bool handleEvents();

private:
    struct Connection;

    void follow(platform::PixelSize windowSize);

    HostedPlugin& plugin_;
    std::unique_ptr<Connection> x11_;
    platform::PixelSize size_;
};

}  // namespace virela::hosting

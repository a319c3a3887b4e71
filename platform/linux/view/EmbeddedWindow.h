#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "platform/WebView.h"

namespace virela::platform {

// A GTK window that lives as a child of the host's X11 window, and all that the helper does with that parent.
class EmbeddedWindow {
public:
    // Fills the parent with `content`.
    EmbeddedWindow(NativeWindow parent, GtkWidget* content);

    void resize(PixelSize size);
    void showNotice(const std::string& text);

    void focusParent() const;
    void postKeyToParent(int virtualKey, bool down) const;
    bool isAltHeld() const;
    // Keeps a dialog above the host's window, and the page out of reach while it is open.
    void adoptDialog(GtkWidget* dialog) const;

private:
    NativeWindow parent_;
    GtkWidget* window_;
    GtkWidget* stack_;
};

}  // namespace virela::platform

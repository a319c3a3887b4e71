/*
 * Opens an X11 window, puts the plug-in's editor inside it and keeps the two in step. A size that
 * the plug-in has asked for is applied to the window, and a size that the window reports goes to
 * the editor through `follow`. Both happen only inside `handleEvents`, so the owner has to keep
 * calling it.
 */
#include "tools/hosting/linux/EditorWindow.h"

#include <stdexcept>
#include <utility>

// Last, because their macros take common words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace virela::hosting {

struct EditorWindow::Connection {
    ~Connection() {
        // Closing the connection also destroys the window that was made on it.
        if (display) XCloseDisplay(display);
    }

    Display* display = XOpenDisplay(nullptr);
    Window window = None;
    Atom closeRequest = None;
};

bool EditorWindow::hasDisplay() { return Connection().display != nullptr; }

EditorWindow::EditorWindow(HostedPlugin& plugin) : plugin_(plugin), x11_(std::make_unique<Connection>()) {
    auto& [display, window, closeRequest] = *x11_;
    if (!display) throw std::runtime_error("There is no X display.");

    size_ = plugin_.createEditor();
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, size_.width, size_.height, 0, 0, 0);
    XStoreName(display, window, plugin_.get()->desc->name);
    XSelectInput(display, window, StructureNotifyMask);
    closeRequest = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol the window manager sends a message when the user closes the window, where
    // it would otherwise cut the connection.
    XSetWMProtocols(display, window, &closeRequest, 1);

    clap_gui_resize_hints_t wishes{};
    if (plugin_.gui().get_resize_hints(plugin_.get(), &wishes) && wishes.preserve_aspect_ratio) {
        XSizeHints hints{.flags = PAspect};
        // Equal lower and upper limits pin the proportions to a single ratio.
        hints.min_aspect.x = hints.max_aspect.x = static_cast<int>(wishes.aspect_ratio_width);
        hints.min_aspect.y = hints.max_aspect.y = static_cast<int>(wishes.aspect_ratio_height);
        XSetWMNormalHints(display, window, &hints);
    }

    XMapWindow(display, window);
    // Waits until the server has handled the requests so far, so that the window exists before the
    // editor is given its id.
    XSync(display, False);
    plugin_.showEditor(window);
}

// This runs before `x11_` is released, so the editor goes while its parent window still exists.
EditorWindow::~EditorWindow() { plugin_.destroyEditor(); }

platform::NativeWindow EditorWindow::id() const { return x11_->window; }

bool EditorWindow::handleEvents() {
    auto& [display, window, closeRequest] = *x11_;
    if (const auto size = std::exchange(plugin_.services().requestedSize, {}))
        XResizeWindow(display, window, size->width, size->height);

    bool open = true;
    for (XEvent event; XPending(display) > 0;) {
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == closeRequest) open = false;
        if (event.type == ConfigureNotify)
            follow({static_cast<std::uint32_t>(event.xconfigure.width),
                    static_cast<std::uint32_t>(event.xconfigure.height)});
    }
    return open;
}

void EditorWindow::follow(platform::PixelSize windowSize) {
    // X also reports mere moves this way, and those end here because the size is unchanged.
    if (std::exchange(size_, windowSize) == windowSize) return;
    // Some window managers ignore the proportions, and the editor follows its width alone, so it is narrowed to fit.
    const platform::PixelSize taken = plugin_.resizeEditor(windowSize);
    // If an 800 by 300 window makes the editor take 800 by 400, the width becomes 800 * 300 / 400
    // = 600, and the editor is set to 600 by 300.
    if (taken.height > windowSize.height)
        plugin_.resizeEditor({taken.width * windowSize.height / taken.height, windowSize.height});
}

}  // namespace virela::hosting

#include "platform/linux/view/EmbeddedWindow.h"

#include <algorithm>

#include "platform/linux/view/Signals.h"
#include "platform/linux/view/VirtualKeys.h"

// Last, because its macros take common words.
#include <gdk/gdkx.h>

namespace virela::platform {
namespace {

constexpr std::uint32_t kMaxSidePixels = 16384;
constexpr int kNoticeMarginPixels = 20;

Display* display() { return gdk_x11_get_default_xdisplay(); }

Window windowId(GtkWidget* widget) { return gdk_x11_window_get_xid(gtk_widget_get_window(widget)); }

// The host may destroy its windows at any moment, and an X error would otherwise end this process.
struct ErrorTrap {
    ErrorTrap() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
    ~ErrorTrap() {
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
        XFlush(display());
    }
};

// None for the root window and for a window that is gone.
Window parentOf(Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display(), window, &root, &parent, &children, &count)) return None;
    XFree(children);
    return parent;
}

// The outermost window below the root. Under a window manager that is its frame.
Window frameOf(Window window) {
    for (Window above = parentOf(window); above != None && above != DefaultRootWindow(display());
         above = parentOf(window))
        window = above;
    return window;
}

// The host's own top-level window is the one that the window manager has given a state.
Window topLevelOf(Window window) {
    const Atom state = XInternAtom(display(), "WM_STATE", False);
    for (Window candidate = window; candidate != None; candidate = parentOf(candidate)) {
        int count = 0;
        Atom* properties = XListProperties(display(), candidate, &count);
        const bool managed = std::find(properties, properties + count, state) != properties + count;
        XFree(properties);
        if (managed) return candidate;
    }
    return frameOf(window);
}

// The desktop's theme would flash through until the page has painted.
void paintDark(GtkWidget* window) {
    g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, "window { background: black; color: white; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

EmbeddedWindow::EmbeddedWindow(NativeWindow parent, GtkWidget* content)
    // The window manager leaves a pop-up alone, so it can be moved into the parent before it is ever shown.
    : parent_(parent), window_(gtk_window_new(GTK_WINDOW_POPUP)), stack_(gtk_stack_new()) {
    paintDark(window_);
    gtk_container_add(GTK_CONTAINER(stack_), content);
    gtk_container_add(GTK_CONTAINER(window_), stack_);

    const ErrorTrap trap;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display(), parent_, &attributes);
    resize({static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)});
    gtk_widget_realize(window_);
    XReparentWindow(display(), windowId(window_), parent_, 0, 0);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(content);

    // No window manager hands the focus to a child window, so a click has to fetch it.
    connect(content, "button-press-event", [this](GdkEventButton* event) -> gboolean {
        const ErrorTrap clickTrap;
        XSetInputFocus(display(), windowId(window_), RevertToParent, event->time);
        return FALSE;
    });
}

void EmbeddedWindow::resize(PixelSize size) {
    const auto side = [](std::uint32_t pixels) { return static_cast<int>(std::clamp(pixels, 1u, kMaxSidePixels)); };
    gtk_window_resize(GTK_WINDOW(window_), side(size.width), side(size.height));
}

void EmbeddedWindow::showNotice(const std::string& text) {
    if (gtk_stack_get_child_by_name(GTK_STACK(stack_), "notice")) return;
    GtkWidget* label = gtk_label_new(text.c_str());
    g_object_set(label, "justify", GTK_JUSTIFY_CENTER, "wrap", TRUE, "margin", kNoticeMarginPixels, nullptr);
    gtk_widget_show(label);
    gtk_stack_add_named(GTK_STACK(stack_), label, "notice");
    gtk_stack_set_visible_child(GTK_STACK(stack_), label);
}

void EmbeddedWindow::focusParent() const {
    const ErrorTrap trap;
    XSetInputFocus(display(), parent_, RevertToParent, CurrentTime);
}

void EmbeddedWindow::postKeyToParent(int virtualKey, bool down) const {
    const KeyCode code = XKeysymToKeycode(display(), keySymbolOf(virtualKey));
    if (code == 0) return;

    const ErrorTrap trap;
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.window = parent_;
    event.xkey.root = DefaultRootWindow(display());
    event.xkey.time = CurrentTime;
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    XSendEvent(display(), parent_, True, down ? KeyPressMask : KeyReleaseMask, &event);
}

bool EmbeddedWindow::isAltHeld() const {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    if ((gdk_keymap_get_modifier_state(keymap) & GDK_MOD1_MASK) == 0) return false;

    const ErrorTrap trap;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus != None && focus != PointerRoot && frameOf(focus) == frameOf(parent_);
}

void EmbeddedWindow::adoptDialog(GtkWidget* dialog) const {
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_realize(dialog);
    const ErrorTrap trap;
    XSetTransientForHint(display(), windowId(dialog), topLevelOf(parent_));
}

}  // namespace virela::platform

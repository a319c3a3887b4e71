/*
 * Gives the host the C records for the gui and timer extensions. The functions behind them check
 * the host's pointers, enter the plug-in as a main-thread call and pass the work to its
 * `EditorSession`; those that need no instance answer by themselves.
 */
#include "plugin/commands/GuiExtension.h"

#include "editor/SizePolicy.h"
#include "plugin/CLAPPlugin.h"
#include "plugin/commands/EditorSession.h"

namespace virela {
namespace {

using Plugin = const clap_plugin_t*;

// Returns what the operation returns, so one helper serves the calls that answer with a bool and
// `destroy`, which answers nothing.
template <typename Operation>
auto enter(Plugin plugin, std::string_view call, Operation operation) {
    return PluginBase::enter<CLAPPlugin>(plugin, call, PluginBase::Thread::Main,
                                         [&](CLAPPlugin& self) { return operation(self.editorSession()); });
}

// Always true, so that it can close a chain of checks. The callers test both pointers first.
bool giveSize(PixelSize size, std::uint32_t* width, std::uint32_t* height) {
    *width = size.width;
    *height = size.height;
    return true;
}

bool isApiSupported(Plugin, const char* api, bool floating) { return EditorSession::guiIsApiSupported(api, floating); }

// The api is not looked at here; only `isApiSupported` compares it, and `guiCreate` refuses just a
// floating window.
bool create(Plugin plugin, const char* /*api*/, bool floating) {
    return enter(plugin, "gui.create", [&](EditorSession& editor) { return editor.guiCreate(floating); });
}

void destroy(Plugin plugin) {
    enter(plugin, "gui.destroy", [](EditorSession& editor) { editor.guiDestroy(); });
}

bool setScale(Plugin plugin, double scale) {
    return enter(plugin, "gui.set_scale", [&](EditorSession& editor) { return editor.guiSetScale(scale); });
}

bool getSize(Plugin plugin, std::uint32_t* width, std::uint32_t* height) {
    return width && height && enter(plugin, "gui.get_size", [&](EditorSession& editor) {
               return giveSize(editor.guiGetSize(), width, height);
           });
}

bool getResizeHints(Plugin, clap_gui_resize_hints_t* hints) {
    // Both directions may be resized, but with the proportions of the base size kept.
    if (hints) *hints = {true, true, true, kBaseEditorSize.width, kBaseEditorSize.height};
    return hints != nullptr;
}

// Works in place and without an instance: the two values are the host's proposal on entry and the
// fitted size on return.
bool adjustSize(Plugin, std::uint32_t* width, std::uint32_t* height) {
    return width && height && giveSize(withEditorProportions({*width, *height}), width, height);
}

bool setSize(Plugin plugin, std::uint32_t width, std::uint32_t height) {
    return enter(plugin, "gui.set_size", [&](EditorSession& editor) {
        editor.guiSetSize({width, height});
        // `guiSetSize` reports nothing, so the answer is true whenever the operation ran.
        return true;
    });
}

bool setParent(Plugin plugin, const clap_window_t* window) {
    // The handles of every window system share one place in the record.
    return window && enter(plugin, "gui.set_parent", [&](EditorSession& editor) {
               return editor.guiSetParent(reinterpret_cast<platform::NativeWindow>(window->ptr));
           });
}

// Goes to the plug-in itself rather than straight to the editor session, unlike the gui calls.
void onTimer(Plugin plugin, clap_id timer) {
    PluginBase::enter<CLAPPlugin>(plugin, "timer_support.on_timer", PluginBase::Thread::Main,
                                  [&](CLAPPlugin& self) { self.onTimer(timer); });
}

// No preferred api is named, so a host has to ask `is_api_supported`. Transient windows are
// refused, as they belong to floating editors, which `guiCreate` refuses too. Showing and hiding
// report success without doing anything. The host keeps a pointer to this record, so it needs
// static lifetime.
constexpr clap_plugin_gui_t kGui{
    .is_api_supported = isApiSupported,
    .get_preferred_api = [](Plugin, const char**, bool*) { return false; },
    .create = create,
    .destroy = destroy,
    .set_scale = setScale,
    .get_size = getSize,
    .can_resize = [](Plugin) { return true; },
    .get_resize_hints = getResizeHints,
    .adjust_size = adjustSize,
    .set_size = setSize,
    .set_parent = setParent,
    .set_transient = [](Plugin, const clap_window_t*) { return false; },
    .suggest_title = [](Plugin, const char*) {},
    .show = [](Plugin) { return true; },
    .hide = [](Plugin) { return true; },
};

constexpr clap_plugin_timer_support_t kTimerSupport{onTimer};

}  // namespace

const void* editorExtension(std::string_view id) {
    if (id == CLAP_EXT_GUI) return &kGui;
    if (id == CLAP_EXT_TIMER_SUPPORT) return &kTimerSupport;
    return nullptr;
}

}  // namespace virela

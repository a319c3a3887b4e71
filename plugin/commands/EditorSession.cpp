/*
 * Opens and closes the editor on the host's calls and settles its size. `guiCreate` builds the
 * desktop, its poll timer, the web view and the link to the page in that order, and `release`
 * takes them down again. The size lives in the core's state and so outlasts the editor, while
 * `computedSize_` keeps the last size worked out here, to tell it from one that the user chose.
 * The state mutex must be recursive, since `guiCreate` holds it while `guiDestroy` and
 * `updateEditorSize` lock it again.
 */
#include "plugin/commands/EditorSession.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

#include "editor/SizePolicy.h"
#include "plugin/PluginCore.h"

namespace virela {
namespace {

const clap_host_timer_support_t* hostTimers(const HostProxy& host) {
    const auto* timers = host.extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    return timers && timers->register_timer && timers->unregister_timer ? timers : nullptr;
}

}  // namespace

bool EditorSession::guiIsApiSupported(const char* api, bool floating) {
    return !floating && api && std::string_view(api) == platform::windowApiName();
}

bool EditorSession::guiCreate(bool floating) {
    if (floating) return false;
    const std::scoped_lock lock(core_.stateMutex);
    guiDestroy();
    desktop_ = platform::createDesktop();
    if (!startPolling()) return false;

    editor_ = std::make_unique<WebViewHost>(*desktop_, core_.uiFeed, commands_.hooks());
    pushes_.connect(editor_.get());
    updateEditorSize();
    return true;
}

// A desktop that needs polling cannot show an editor in a host without timers.
bool EditorSession::startPolling() {
    const auto period = desktop_->pollPeriod();
    if (!period) return true;
    const clap_host_timer_support_t* timers = hostTimers(core_.host);
    clap_id timer = CLAP_INVALID_ID;
    if (!timers || !timers->register_timer(core_.host.host(), static_cast<std::uint32_t>(period->count()), &timer))
        return false;
    // Set only once the host has accepted the timer, so `release` never unregisters one that does
    // not exist.
    pollTimer_ = timer;
    return true;
}

void EditorSession::onTimer(clap_id timer) {
    // An empty `pollTimer_` equals no id, so the desktop is reached only while it exists.
    if (timer == pollTimer_) desktop_->poll();
}

void EditorSession::guiDestroy() {
    const std::scoped_lock lock(core_.stateMutex);
    if (editor_) core_.undo.editorClosed();
    release();
}

// The page link goes first, so no script reaches a view that is gone, and the timer goes before
// the desktop that it polls.
void EditorSession::release() {
    parentAttached_ = false;
    pushes_.connect(nullptr);
    editor_.reset();
    if (const auto timer = std::exchange(pollTimer_, {}))
        hostTimers(core_.host)->unregister_timer(core_.host.host(), *timer);
    desktop_.reset();
}

bool EditorSession::guiSetParent(platform::NativeWindow parent) {
    if (!editor_ || parent == 0) return false;
    editor_->attach(parent);
    parentAttached_ = true;
    return true;
}

bool EditorSession::guiSetScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0.0) return false;
    // Kept even without an editor, so a scale given before `guiCreate` counts in the first size.
    guiScale_ = scale;
    if (!editor_) return true;

    const PixelSize before = guiGetSize();
    updateEditorSize();
    if (const PixelSize size = guiGetSize(); parentAttached_ && size != before)
        core_.host.requestResize(size.width, size.height);
    return true;
}

PixelSize EditorSession::guiGetSize() const {
    const std::scoped_lock lock(core_.stateMutex);
    const EditorSize& size = core_.state.editorSize();
    return {static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)};
}

void EditorSession::guiSetSize(PixelSize size) {
    const std::scoped_lock lock(core_.stateMutex);
    // Once chosen, a size stays chosen. With a computed 1000x700, the host setting 1000x700 leaves
    // the flag false, while 1200x840 sets it.
    storeSize(size, core_.state.editorSize().chosen || size != computedSize_);
    if (editor_) editor_->setSize(size);
}

void EditorSession::updateEditorSize() {
    const std::scoped_lock lock(core_.stateMutex);
    const auto size = chooseEditorSize({.current = guiGetSize(),
                                        .lastComputed = computedSize_,
                                        .chosenByUser = core_.state.editorSize().chosen,
                                        .workArea = desktop_->workAreaSize(),
                                        .scale = guiScale_ ? *guiScale_ : desktop_->systemDpiScale()});
    // No answer leaves the stored size and its flag as they are.
    if (!size) return;
    computedSize_ = *size;
    storeSize(*size, false);
}

void EditorSession::storeSize(PixelSize size, bool chosen) {
    // Clamps before the cast: 4294967295 becomes `INT_MAX`, not a negative side.
    const auto side = [](std::uint32_t pixels) { return static_cast<int>(std::min<std::uint32_t>(pixels, INT_MAX)); };
    core_.state.editorSize() = {side(size.width), side(size.height), chosen};
}

}  // namespace virela

/*
 * Runs the idle callback from a thread timer, names HWND as the window type and exports the DLL's
 * entry and exit functions.
 */
#include "vst3/HostSystem.h"

#include "base/Clap.h"
#include "platform/windows/ThreadTimer.h"
#include "vst3/Entry.h"

namespace virela::vst3 {

// The host object is ignored, since this timer needs no run loop.
std::unique_ptr<platform::Timer> startIdleTimer(FUnknown* /*hostObject*/, std::function<void()> onIdle) {
    return platform::startThreadTimer(std::chrono::milliseconds(kIdleMilliseconds), std::move(onIdle));
}

WindowSystem windowSystem() { return {kPlatformTypeHWND, CLAP_WINDOW_API_WIN32}; }

}  // namespace virela::vst3

extern "C" {
CLAP_EXPORT bool InitDll() { return true; }
CLAP_EXPORT bool ExitDll() {
    virela::vst3::endEntry();
    return true;
}
}

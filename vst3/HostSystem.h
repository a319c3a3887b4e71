#pragma once

#include <functional>
#include <memory>

#include "platform/Timer.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

inline constexpr int kIdleMilliseconds = 10;

// Calls `onIdle` on the main thread for as long as the result lives. Linux has no event loop but the host's, which
// `hostObject` must offer; the result is null when it does not.
std::unique_ptr<platform::Timer> startIdleTimer(FUnknown* hostObject, std::function<void()> onIdle);

// The kind of window that an editor attaches to here, as each standard names it.
struct WindowSystem {
    FIDString vst3Name;
    const char* clapName;
};
WindowSystem windowSystem();

}  // namespace virela::vst3

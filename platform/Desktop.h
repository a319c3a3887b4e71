#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Timer.h"
#include "platform/WebView.h"

namespace virela::platform {

// The window system as one open editor sees it. Main thread only; it must outlive its views and timers.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The part of the screen that task bars leave free, when it is known.
    virtual std::optional<PixelSize> workAreaSize() const = 0;
    virtual double systemDpiScale() const = 0;
    // A clock that never runs backwards.
    virtual double seconds() const = 0;

    // Null when the timer cannot be started.
    virtual std::unique_ptr<Timer> startTimer(NativeWindow window, std::chrono::milliseconds period,
                                              std::function<void()> onTimer) = 0;
    virtual std::unique_ptr<WebView> createView(NativeWindow parent, WebViewClient& client) = 0;

    // Where a plug-in has no share in the host's message loop, its timers and views advance only in `poll`, which
    // must then be called at this period.
    virtual std::optional<std::chrono::milliseconds> pollPeriod() const { return std::nullopt; }
    virtual void poll() {}
};

// The name that CLAP gives this platform's windows.
const char* windowApiName();

// Defined in a file of its own, so that a program without windows can link another desktop in its place.
std::unique_ptr<Desktop> createDesktop();

}  // namespace virela::platform

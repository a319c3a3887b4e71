#pragma once

#include <string>

#include "platform/Desktop.h"
#include "platform/TimerQueue.h"

namespace virela::platform {

// X11 has no message loop that a plug-in can share, so everything here happens in `poll`.
class X11Desktop final : public Desktop {
public:
    explicit X11Desktop(std::string helperProgram) : helperProgram_(std::move(helperProgram)) {}

    std::optional<PixelSize> workAreaSize() const override;
    double systemDpiScale() const override;
    double seconds() const override;
    std::unique_ptr<Timer> startTimer(NativeWindow window, std::chrono::milliseconds period,
                                      std::function<void()> onTimer) override;
    std::unique_ptr<WebView> createView(NativeWindow parent, WebViewClient& client) override;
    std::optional<std::chrono::milliseconds> pollPeriod() const override;
    void poll() override;

private:
    std::string helperProgram_;
    TimerQueue timers_;
    std::weak_ptr<const std::function<void()>> pollView_;  // an editor has one view at a time
};

}  // namespace virela::platform

#pragma once

#include <utility>

#include "platform/Desktop.h"
#include "platform/windows/WebView2Api.h"

namespace virela::platform {

// Timers and views run from the host's own message loop, so nothing needs polling.
class Win32Desktop final : public Desktop {
public:
    explicit Win32Desktop(WebView2Loader loader) : loader_(std::move(loader)) {}

    std::optional<PixelSize> workAreaSize() const override;
    double systemDpiScale() const override;
    double seconds() const override;
    std::unique_ptr<Timer> startTimer(NativeWindow window, std::chrono::milliseconds period,
                                      std::function<void()> onTimer) override;
    std::unique_ptr<WebView> createView(NativeWindow parent, WebViewClient& client) override;

private:
    WebView2Loader loader_;
};

}  // namespace virela::platform

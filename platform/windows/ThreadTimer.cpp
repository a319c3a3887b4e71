#include "platform/windows/ThreadTimer.h"

#include <windows.h>

namespace virela::platform {
namespace {

// The timer runs on an invisible window of its own, which takes any message still queued for it along when it goes.
class ThreadTimer final : public Timer {
public:
    explicit ThreadTimer(std::function<void()> onTimer)
        : window_(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)),
          onTimer_(std::move(onTimer)) {}

    ~ThreadTimer() override {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        KillTimer(window_, kId);
        DestroyWindow(window_);
    }

    bool start(std::chrono::milliseconds period) {
        if (!window_) return false;
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return SetTimer(window_, kId, static_cast<UINT>(period.count()), onMessage) != 0;
    }

private:
    static constexpr UINT_PTR kId = 1;

    static void CALLBACK onMessage(HWND window, UINT, UINT_PTR, DWORD) noexcept {
        const auto* self = reinterpret_cast<const ThreadTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return;
        try {
            const auto onTimer = self->onTimer_;  // it may destroy this timer
            onTimer();
        } catch (...) {
            // No exception may enter the host's message loop.
        }
    }

    HWND window_;
    std::function<void()> onTimer_;
};

}  // namespace

std::unique_ptr<Timer> startThreadTimer(std::chrono::milliseconds period, std::function<void()> onTimer) {
    auto timer = std::make_unique<ThreadTimer>(std::move(onTimer));
    return timer->start(period) ? std::move(timer) : nullptr;
}

}  // namespace virela::platform

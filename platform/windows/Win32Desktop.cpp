#include "platform/windows/Win32Desktop.h"

#include <mutex>
#include <set>

#include "platform/windows/WebView2View.h"

namespace virela::platform {
namespace {

constexpr double kBaseDpi = 96.0;

// A timer on the host's window. Its id is its own address, so it collides with no other editor's timers.
class WindowTimer final : public Timer {
public:
    WindowTimer(HWND window, std::function<void()> onTimer) : window_(window), onTimer_(std::move(onTimer)) {
        const std::scoped_lock lock(mutex_);
        living_.insert(id());
    }

    ~WindowTimer() override {
        KillTimer(window_, id());
        const std::scoped_lock lock(mutex_);
        living_.erase(id());
    }

    bool start(std::chrono::milliseconds period) {
        return SetTimer(window_, id(), static_cast<UINT>(period.count()), onMessage) != 0;
    }

private:
    UINT_PTR id() const { return reinterpret_cast<UINT_PTR>(this); }

    // A message that was already in the queue still arrives after its timer was killed.
    static bool isLiving(UINT_PTR id) {
        const std::scoped_lock lock(mutex_);
        return living_.contains(id);
    }

    static void CALLBACK onMessage(HWND, UINT, UINT_PTR id, DWORD) {
        try {
            // A copy, because the callback may destroy its timer.
            if (isLiving(id)) std::function(reinterpret_cast<WindowTimer*>(id)->onTimer_)();
        } catch (...) {
            // No exception may enter the host's message loop.
        }
    }

    static inline std::mutex mutex_;  // some hosts give each editor a thread of its own
    static inline std::set<UINT_PTR> living_;

    HWND window_;
    std::function<void()> onTimer_;
};

}  // namespace

const char* windowApiName() { return "win32"; }

std::optional<PixelSize> Win32Desktop::workAreaSize() const {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) || IsRectEmpty(&area)) return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(area.right - area.left),
                     static_cast<std::uint32_t>(area.bottom - area.top)};
}

double Win32Desktop::systemDpiScale() const {
    // Looked up by name, since Windows before 10 lacks it.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto address = user32 ? reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem")) : nullptr;
    const UINT dpi = address ? reinterpret_cast<UINT(WINAPI*)()>(address)() : 0;
    return dpi > 0 ? dpi / kBaseDpi : 1.0;
}

double Win32Desktop::seconds() const { return static_cast<double>(GetTickCount64()) / 1000.0; }

std::unique_ptr<Timer> Win32Desktop::startTimer(NativeWindow window, std::chrono::milliseconds period,
                                                std::function<void()> onTimer) {
    auto timer = std::make_unique<WindowTimer>(reinterpret_cast<HWND>(window), std::move(onTimer));
    return timer->start(period) ? std::move(timer) : nullptr;
}

std::unique_ptr<WebView> Win32Desktop::createView(NativeWindow parent, WebViewClient& client) {
    return std::make_unique<WebView2View>(loader_, reinterpret_cast<HWND>(parent), client);
}

}  // namespace virela::platform

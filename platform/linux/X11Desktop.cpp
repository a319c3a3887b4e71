/*
 * Answers questions about the screen over X connections opened for each call, and does its
 * recurring work in `poll`, for which it asks a period of 8 ms. `poll` first fires due timers by
 * the steady clock, then lets the current view handle its helper's messages. The view belongs to
 * the caller of `createView`; only a weak pointer to its poll function is kept here, so a
 * destroyed view is skipped.
 */
#include "platform/linux/X11Desktop.h"

#include <charconv>
#include <cstring>

#include "platform/linux/HelperView.h"

// Last, because its macros take common words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace virela::platform {
namespace {

// Short enough that a knob's messages reach the engine without audible steps.
constexpr std::chrono::milliseconds kPollPeriod{8};
constexpr double kBaseDpi = 96.0;

using DisplayConnection = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// When the display cannot be opened, the pointer is null and unique_ptr skips XCloseDisplay, which
// must not be given null.
DisplayConnection openDisplay() { return {XOpenDisplay(nullptr), XCloseDisplay}; }

// The window manager lists x, y, width and height for each of its desktops.
std::optional<PixelSize> announcedWorkArea(Display* display) {
    // True asks only for an atom that already exists; None means that nothing on this X server has
    // used the name.
    const Atom property = XInternAtom(display, "_NET_WORKAREA", True);
    if (property == None) return std::nullopt;

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Four items cover the first desktop's rectangle, of which only width and height are used.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) != Success)
        return std::nullopt;

    const std::unique_ptr<unsigned char, decltype(&XFree)> owner(data, XFree);
    // Xlib hands out 32-bit items as C longs, which take 8 bytes each on 64-bit Linux.
    const auto* area = reinterpret_cast<const long*>(data);
    if (format != 32 || count < 4 || area[2] <= 0 || area[3] <= 0) return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(area[2]), static_cast<std::uint32_t>(area[3])};
}

}  // namespace

const char* windowApiName() { return "x11"; }

std::optional<PixelSize> X11Desktop::workAreaSize() const {
    const auto display = openDisplay();
    if (!display) return std::nullopt;
    const Screen* screen = DefaultScreenOfDisplay(display.get());
    return announcedWorkArea(display.get())
        .value_or(PixelSize{static_cast<std::uint32_t>(WidthOfScreen(screen)),
                            static_cast<std::uint32_t>(HeightOfScreen(screen))});
}

double X11Desktop::systemDpiScale() const {
    const auto display = openDisplay();
    const char* resources = display ? XResourceManagerString(display.get()) : nullptr;
    constexpr std::string_view kKey = "Xft.dpi:";
    const char* value = resources ? std::strstr(resources, kKey.data()) : nullptr;
    if (!value) return 1.0;

    // from_chars accepts no leading blanks, so they are skipped first. A value of 144 gives 144 /
    // 96 = 1.5; without digits `dpi` stays 0 and the scale is 1.
    value += kKey.size();
    value += std::strspn(value, " \t");
    int dpi = 0;
    std::from_chars(value, value + std::strlen(value), dpi);
    return dpi > 0 ? dpi / kBaseDpi : 1.0;
}

double X11Desktop::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Timer> X11Desktop::startTimer(NativeWindow, std::chrono::milliseconds period,
                                              std::function<void()> onTimer) {
    // The start time must come from the same clock that `poll` passes to `fireDue`.
    return timers_.start(seconds(), period, std::move(onTimer));
}

std::unique_ptr<WebView> X11Desktop::createView(NativeWindow parent, WebViewClient& client) {
    auto view = std::make_unique<HelperView>(helperProgram_, parent, client);
    // A later view takes this place, and the earlier one is then no longer polled.
    pollView_ = view->poller();
    return view;
}

std::optional<std::chrono::milliseconds> X11Desktop::pollPeriod() const { return kPollPeriod; }

void X11Desktop::poll() {
    timers_.fireDue(seconds());
    // Last, because the host may close the editor, and with it this desktop, while a message is handled.
    if (const auto pollView = pollView_.lock()) (*pollView)();
}

}  // namespace virela::platform

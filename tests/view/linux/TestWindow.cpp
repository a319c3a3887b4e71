/*
 * Drives an X11 window as a user would and observes the result: it makes or watches a window,
 * sends mouse and keyboard input through XTest, reads pixels back, and finds browser processes in
 * /proc. A TestWindow holds its own display connection in State, and its methods work through
 * that. Input, resize and focus calls end in XSync, so the server has handled them before the next
 * line runs. Other processes answer later still, so tests poll the reading methods through
 * waitUntil.
 */
#include "tests/view/linux/TestWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

// Last, because their macros take common words.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace virela::test {
namespace {

// The browser's processes become this one's when their helper goes, and none of them needs a desktop session. An X
// server resets itself whenever its last client leaves, as happens between two tests, and drops whoever connects
// meanwhile; so one connection stays open for the whole run.
class BrowserEnvironment : public testing::Environment {
    void SetUp() override {
        // Orphaned descendants are handed to this process instead of init, which is what lets
        // awaitBrowserExit wait for them with waitpid.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // A null result is tolerated here; the TestWindow constructor is what reports a missing
        // display.
        serverKeeper_ = XOpenDisplay(nullptr);
    }
    void TearDown() override {
        if (serverKeeper_) XCloseDisplay(serverKeeper_);
    }

    Display* serverKeeper_ = nullptr;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership and
// deletes the object.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new BrowserEnvironment);

// Children come in stacking order, bottom first, so back() is the topmost. If the query fails, the
// count stays zero and the result is empty.
std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    std::vector<Window> result(children, children + count);
    XFree(children);
    return result;
}

// Zeroed first, so a window that has vanished reads as zero by zero and unmapped.
XWindowAttributes attributesOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
}

using Image = std::unique_ptr<XImage, decltype([](XImage* image) { XDestroyImage(image); })>;

}  // namespace

struct TestWindow::State {
    Display* display = XOpenDisplay(nullptr);
    Window window = None;

    // The image is null when the server refuses, for instance because the rectangle reaches
    // outside the window. Callers must test it before reading pixels.
    Image grab(int x, int y, int width, int height) const {
        return Image(XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap));
    }
};

TestWindow::TestWindow(platform::NativeWindow window) : state_(std::make_unique<State>()) {
    state_->window = window;
    if (!state_->display) throw std::runtime_error("These tests need an X display, such as xvfb-run gives.");
    // The handler serves the whole process. Xlib's default one would exit on the first error, such
    // as a request for a window that has just closed; with this one, failures show only in what
    // the calls return.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // the helper's windows come and go
}

// Delegates first so that the connection exists, then fills in the window through references into
// State. Key events are selected only here, so takeKeys has nothing to report for a window that is
// merely watched.
TestWindow::TestWindow(platform::PixelSize size) : TestWindow(platform::NativeWindow{None}) {
    auto& [display, window] = *state_;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, size.width, size.height, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window);
    XSync(display, False);
}

// Closing the connection also destroys a window made through it, but leaves a watched one alone.
TestWindow::~TestWindow() { XCloseDisplay(state_->display); }

platform::NativeWindow TestWindow::id() const { return state_->window; }

void TestWindow::resize(platform::PixelSize size) {
    XResizeWindow(state_->display, state_->window, size.width, size.height);
    XSync(state_->display, False);
}

// The mask drops bits above the 24 of colour. A failed grab gives 0, the same as black.
std::uint32_t TestWindow::colourAt(int x, int y) const {
    const Image image = state_->grab(x, y, 1, 1);
    return image ? XGetPixel(image.get(), 0, 0) & 0xFFFFFF : 0;
}

// Samples every second pixel of every second row: 420 x 240 points for a window of 840 x 480. A
// blank window gives 1 and a failed grab 0, so a larger count shows that something has been drawn.
int TestWindow::colourCount() const {
    const XWindowAttributes attributes = attributesOf(state_->display, state_->window);
    const Image image = state_->grab(0, 0, attributes.width, attributes.height);
    std::set<unsigned long> colours;
    for (int y = 0; image && y < attributes.height; y += 2)
        for (int x = 0; x < attributes.width; x += 2) colours.insert(XGetPixel(image.get(), x, y));
    return static_cast<int>(colours.size());
}

platform::PixelSize TestWindow::childSize() const {
    const auto children = childrenOf(state_->display, state_->window);
    if (children.empty()) return {};
    const XWindowAttributes attributes = attributesOf(state_->display, children.back());
    return {static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)};
}

// True only for the window itself; focus on an embedded child does not count.
bool TestWindow::hasFocus() const {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(state_->display, &focus, &revert);
    return focus == state_->window;
}

std::vector<std::string> TestWindow::takeKeys() {
    std::vector<std::string> keys;
    // Takes only key events off the queue and never blocks. Index 0 looks up the unshifted symbol,
    // so a press of the A key reads "+a" even with Shift held.
    for (XEvent event; XCheckWindowEvent(state_->display, state_->window, KeyPressMask | KeyReleaseMask, &event);)
        keys.push_back(std::string(event.type == KeyPress ? "+" : "-") +
                       XKeysymToString(XLookupKeysym(&event.xkey, 0)));
    return keys;
}

void TestWindow::movePointer(int x, int y) {
    // The coordinates are the screen's. They match the window's because the window sits in the
    // screen's corner.
    XTestFakeMotionEvent(state_->display, -1, x, y, CurrentTime);
    XSync(state_->display, False);
}

void TestWindow::setButton(bool down) {
    XTestFakeButtonEvent(state_->display, Button1, down, CurrentTime);
    XSync(state_->display, False);
}

void TestWindow::click(int x, int y) {
    movePointer(x, y);
    for (const bool down : {true, false}) setButton(down);
}

void TestWindow::setKey(const char* name, bool down) {
    // XTest presses a physical key, so the name goes to a symbol and then to a keycode. "A" and
    // "a" share one key; Shift needs a setKey call of its own.
    XTestFakeKeyEvent(state_->display, XKeysymToKeycode(state_->display, XStringToKeysym(name)), down, CurrentTime);
    XSync(state_->display, False);
}

void TestWindow::type(const std::string& text) {
    for (const char c : text) {
        // Latin-1 characters have their own code as their key symbol, but a newline does not, so
        // it is named explicitly.
        const std::string name = c == '\n' ? "Return" : XKeysymToString(static_cast<KeySym>(c));
        for (const bool down : {true, false}) setKey(name.c_str(), down);
    }
}

bool TestWindow::focusWindowTitled(const std::string& title) {
    Display* display = state_->display;
    for (const Window window : childrenOf(display, DefaultRootWindow(display))) {
        char* name = nullptr;
        XFetchName(display, window, &name);
        // Focusing a window that is not viewable is an X error, which the handler would swallow,
        // so the map state is checked first. The comparison must come before XFree releases the
        // name.
        const bool found = name && name == title && attributesOf(display, window).map_state == IsViewable;
        XFree(name);
        if (!found) continue;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return true;
    }
    return false;
}

std::vector<int> descendantsNamed(const std::string& name) {
    constexpr unsigned kForkedWithoutExec = 0x40;
    // The kernel keeps only the start of a name.
    const std::string label = '(' + name.substr(0, 15) + ')';
    std::vector<std::pair<int, int>> candidates;
    // Holds this process and its direct children, so the search reaches children and
    // grandchildren. Parents are matched after the scan because /proc may list a child before its
    // parent.
    std::set<int> ancestors{getpid()};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        int id = 0;
        int parent = 0;
        std::string command;
        std::string state;
        std::string other;
        unsigned flags = 0;
        std::ifstream stat(entry.path() / "stat");
        // Entries that are not processes, and processes that end during the scan, fail to parse
        // and are skipped.
        if (!(stat >> id >> command >> state >> parent >> other >> other >> other >> other >> flags)) continue;
        // A child bears its parent's name until it runs a program of its own, which a killed parent's may never do.
        if (flags & kForkedWithoutExec) continue;
        if (parent == getpid()) ancestors.insert(id);
        if (command == label) candidates.emplace_back(id, parent);
    }
    std::vector<int> found;
    for (const auto& [id, parent] : candidates)
        if (ancestors.contains(parent)) found.push_back(id);
    return found;
}

std::jthread killEachPageProcess() {
    // The thread runs for as long as the caller keeps the returned object, whose destructor
    // requests the stop and joins.
    return std::jthread([](const std::stop_token& stop) {
        for (; !stop.stop_requested(); usleep(1000))
            for (const int id : descendantsNamed("WebKitWebProcess")) kill(id, SIGKILL);
    });
}

void awaitBrowserExit() {
    // waitpid works only on direct children, so the helper must already be gone and its processes
    // inherited. One that has exited but was not yet reaped is still listed, and returns at once.
    for (const char* name : {"WebKitWebProcess", "WebKitNetworkProcess"})
        for (const int id : descendantsNamed(name)) waitpid(id, nullptr, 0);
}

bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // The condition is tested first and once per round, so callers may count rounds in it:
    // "++turns > 200" lasts at least 200 x 5 ms = 1 s. The deadline is checked between steps and
    // cannot cut short a step that blocks.
    for (; !condition(); usleep(5000)) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
    }
    return true;
}

}  // namespace virela::test

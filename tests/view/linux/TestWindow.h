#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/WebView.h"

namespace virela::test {

// A host's window on the X display, and a user's hands on it. Keys go by their X names.
class TestWindow {
public:
    explicit TestWindow(platform::PixelSize size);
    // Watches a window that someone else has made in the screen's corner.
    explicit TestWindow(platform::NativeWindow window);
    ~TestWindow();

    platform::NativeWindow id() const;
    void resize(platform::PixelSize size);
    std::uint32_t colourAt(int x, int y) const;  // 0xRRGGBB
    int colourCount() const;
    // The size of what is embedded, or zero.
    platform::PixelSize childSize() const;

    bool hasFocus() const;
    // The keys that have reached the window itself since the last call, as "+name" and "-name".
    std::vector<std::string> takeKeys();

    void movePointer(int x, int y);
    void setButton(bool down);
    void click(int x, int y);
    void setKey(const char* name, bool down);
    void type(const std::string& text);
    // Gives the keyboard to the window with this title, if one is showing.
    bool focusWindowTitled(const std::string& title);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The ids of the processes with this name that were started by this one, or by those.
std::vector<int> descendantsNamed(const std::string& name);

// Ends each page process of the browser the moment it appears, long before it could have reached its helper.
std::jthread killEachPageProcess();

// The browser's processes finish writing their files a little after their helper has gone.
void awaitBrowserExit();

// Calls `step` until the condition holds. Gives up only after a time that no working program needs.
bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& step);

}  // namespace virela::test

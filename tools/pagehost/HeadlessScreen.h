#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Desktop.h"
#include "platform/TimerQueue.h"

namespace virela {

// A desktop without windows or a browser, on a clock that moves only when told to. Its owner plays the page and the
// user, and finds written down whatever the editor did. It must outlive the editors that it shows. Main thread only.
class HeadlessScreen {
public:
    static constexpr std::string_view kOrigin = "https://virela.example/";

    struct Surroundings {
        std::optional<platform::PixelSize> workArea;
        double dpiScale = 1.0;
        bool altHeld = false;
        bool scriptsFail = false;  // they cannot be started
        bool scriptsHang = false;  // they do not finish until `finishScripts`
        // Plays the user in a file dialog; nothing is a cancel.
        std::function<std::optional<std::string>(const platform::FileDialog&)> answerDialog;
    };

    struct Record {
        int viewsOpened = 0;
        int focusReturns = 0;
        platform::PixelSize size;
        std::string notice;
        std::vector<std::string> scripts;
        std::vector<std::string> navigations;
        std::vector<std::string> openedFolders;
        std::vector<std::pair<int, bool>> hostKeys;  // virtual key, down
    };

    Surroundings surroundings;
    Record record;

    std::unique_ptr<platform::Desktop> createDesktop();
    // In a program linked with LinkedDesktop.cpp, the next editor that any plug-in creates opens here.
    void takeNextEditor();

    // The owner of the open view, to be told what the browser would tell it. Null without a view.
    platform::WebViewClient* client() const { return client_; }
    // Posts a message as the page does. Nothing happens without a view.
    void post(std::string_view json);
    void advance(double seconds);
    void finishScripts();

    std::vector<std::string> takeScripts() { return std::exchange(record.scripts, {}); }

private:
    class Desktop;
    class View;

    double now_ = 0.0;
    platform::TimerQueue timers_;
    platform::WebViewClient* client_ = nullptr;
    std::vector<std::function<void()>> runningScripts_;
};

}  // namespace virela

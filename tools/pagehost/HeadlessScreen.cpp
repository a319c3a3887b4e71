/*
 * Plays the desktop and the web view for an editor: what the editor does is written to `record`,
 * and what it asks is answered from `surroundings`. The desktop and view objects refer back to the
 * screen, which holds the clock, the timers, the open view's client and the callbacks of
 * unfinished scripts. `advance` moves the clock, and finishes scripts and fires timers on the way.
 */
#include "tools/pagehost/HeadlessScreen.h"

#include <algorithm>

namespace virela {

class HeadlessScreen::View final : public platform::WebView {
public:
    // The screen has room for one client, so only one view may be open at a time.
    View(HeadlessScreen& screen, platform::WebViewClient& client) : screen_(screen) { screen_.client_ = &client; }

    ~View() override {
        screen_.client_ = nullptr;
        // Callbacks still waiting are dropped without being called, since the client they were
        // meant for may go with the view.
        screen_.runningScripts_.clear();
        screen_.record.notice.clear();
    }

    void open(const platform::WebViewSettings&) override {
        ++screen_.record.viewsOpened;
        // The client hears of this from inside `open`, so it must be ready for the call before it
        // opens the view.
        screen_.client_->onViewCreated();
    }

    // The script is written down and not run. False means that it never started, and then `onDone`
    // is dropped as well.
    bool runScript(std::string_view script, std::function<void()> onDone) override {
        if (screen_.surroundings.scriptsFail) return false;
        screen_.record.scripts.emplace_back(script);
        if (onDone) screen_.runningScripts_.push_back(std::move(onDone));
        return true;
    }

    void chooseFile(const platform::FileDialog& dialog, std::function<void(const std::string&)> onChosen) override {
        // The answering function may close the editor and with it this view. The weak pointer is a
        // local, so it can still be asked afterwards, and a choice for a view that is gone is
        // discarded.
        const std::weak_ptr<bool> alive = alive_;
        // A copy, so that the function may replace itself in `surroundings` while it runs.
        const auto answer = screen_.surroundings.answerDialog;
        const auto path = answer ? answer(dialog) : std::nullopt;
        if (path && !alive.expired()) onChosen(*path);
    }

    std::string_view pageOrigin() const override { return kOrigin; }
    void setSize(platform::PixelSize size) override { screen_.record.size = size; }
    void navigate(std::string_view uri) override { screen_.record.navigations.emplace_back(uri); }
    void showNotice(std::string_view text) override { screen_.record.notice = text; }
    void focusParent() override { ++screen_.record.focusReturns; }
    void postKeyToParent(int key, bool down) override { screen_.record.hostKeys.emplace_back(key, down); }
    bool isAltHeld() const override { return screen_.surroundings.altHeld; }
    void openFolder(const std::string& path) override { screen_.record.openedFolders.push_back(path); }

private:
    HeadlessScreen& screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class HeadlessScreen::Desktop final : public platform::Desktop {
public:
    explicit Desktop(HeadlessScreen& screen) : screen_(screen) {}

    std::optional<platform::PixelSize> workAreaSize() const override { return screen_.surroundings.workArea; }
    double systemDpiScale() const override { return screen_.surroundings.dpiScale; }
    double seconds() const override { return screen_.now_; }

    std::unique_ptr<platform::Timer> startTimer(platform::NativeWindow, std::chrono::milliseconds period,
                                                std::function<void()> onTimer) override {
        return screen_.timers_.start(screen_.now_, period, std::move(onTimer));
    }

    std::unique_ptr<platform::WebView> createView(platform::NativeWindow, platform::WebViewClient& client) override {
        return std::make_unique<View>(screen_, client);
    }

private:
    HeadlessScreen& screen_;
};

std::unique_ptr<platform::Desktop> HeadlessScreen::createDesktop() { return std::make_unique<Desktop>(*this); }

void HeadlessScreen::post(std::string_view json) {
    if (client_) client_->onWebMessage(kOrigin, json);
}

void HeadlessScreen::advance(double seconds) {
    constexpr double kStepSeconds = 0.001;
    for (const double end = now_ + seconds; now_ < end;) {
        // Time moves in steps of a millisecond, the last one cut to fit: from 0, an advance of
        // 0.0025 seconds stops at 0.001, 0.002 and 0.0025.
        now_ = std::min(now_ + kStepSeconds, end);
        // Scripts finish ahead of the timers, so a script that a timer starts is done in the next
        // step at the earliest.
        if (!surroundings.scriptsHang) finishScripts();
        timers_.fireDue(now_);
    }
}

void HeadlessScreen::finishScripts() {
    // The list is emptied before the first call, because a callback may start another script. That
    // one waits for the next round.
    for (const auto& onDone : std::exchange(runningScripts_, {})) onDone();
}

}  // namespace virela

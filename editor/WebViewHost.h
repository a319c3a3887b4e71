#pragma once

#include <memory>
#include <string_view>

#include "editor/FeedWriter.h"
#include "editor/PageHooks.h"
#include "editor/RecoveryPolicy.h"
#include "model/UiFeed.h"
#include "platform/Desktop.h"

namespace virela {

// One open editor: shows the page in the host's window, keeps it fed, and brings it back when its browser fails.
// Main thread only.
class WebViewHost final : private platform::WebViewClient {
public:
    WebViewHost(platform::Desktop& desktop, UiFeed& feed, PageHooks hooks);
    ~WebViewHost();

    // Starts creating the view. If that fails, the view says why in the window where it can.
    void attach(platform::NativeWindow parent);
    void detach();
    void setSize(platform::PixelSize size);

    // A script is dropped while there is no page to run it in.
    void runScript(std::string_view script);
    void pushParam(int index, double normalized);
    // The next tick sends the whole feed, without waiting for a script that is still running.
    void resyncFeed();

private:
    void onViewCreated() override;
    void onWebMessage(std::string_view source, std::string_view text) override;
    platform::WebResource onResourceRequested(std::string_view uri) override;
    void onProcessFailed(platform::ViewFailure failure) override;
    bool allowsNavigation(std::string_view uri) const override;
    bool keepsFocus() const override { return !pageHasKeyboard_; }

    void onPageReady();
    void loadPage();
    void restartBrowser();
    void reloadRenderer();
    void tick();
    void reportAltKey();

    platform::Desktop& desktop_;
    UiFeed& feed_;
    PageHooks hooks_;

    platform::NativeWindow parent_ = 0;
    std::unique_ptr<platform::WebView> view_;
    bool viewCreated_ = false;
    std::unique_ptr<platform::Timer> tickTimer_;
    unsigned seedingRoundsSeen_ = 0;
    std::unique_ptr<platform::Timer> restartTimer_;
    std::unique_ptr<platform::Timer> reloadTimer_;

    RecoveryPolicy recovery_;
    bool rendererFailed_ = false;  // until the reloaded page says that it is ready

    FeedWriter feedWriter_;
    bool scriptInFlight_ = false;
    bool pageHasKeyboard_ = false;  // one of the page's text fields has the focus
    bool altDown_ = false;
};

}  // namespace virela

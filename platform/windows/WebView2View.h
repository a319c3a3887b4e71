#pragma once

#include <memory>
#include <utility>

#include "platform/Timer.h"
#include "platform/WebView.h"
#include "platform/windows/Com.h"
#include "platform/windows/WebView2Api.h"

namespace virela::platform {

// A WebView2 controller as a child of the host's window. Everything, the runtime's callbacks included, happens on the
// host's main thread, which the view makes a single-threaded apartment if its host has not. A view that cannot be
// created says why in its window.
class WebView2View final : public WebView {
public:
    WebView2View(WebView2Loader loader, HWND parent, WebViewClient& client)
        : loader_(std::move(loader)), parent_(parent), client_(client) {}
    ~WebView2View() override;

    void open(const WebViewSettings& settings) override;
    std::string_view pageOrigin() const override;
    void setSize(PixelSize size) override;
    void navigate(std::string_view uri) override;
    bool runScript(std::string_view script, std::function<void()> onDone) override;
    void showNotice(std::string_view text) override;
    void focusParent() override;
    void postKeyToParent(int virtualKey, bool down) override;
    bool isAltHeld() const override;
    void chooseFile(const FileDialog& dialog, std::function<void(const std::string&)> onChosen) override;
    void openFolder(const std::string& path) override;

private:
    void failCreation(HRESULT result);
    void onEnvironmentCreated(ICoreWebView2Environment* environment);
    void onControllerCreated(ICoreWebView2Controller* controller);
    void configureController();
    void configureSettings();
    void subscribe();
    void runDialog(const FileDialog& dialog, const std::function<void(const std::string&)>& onChosen);

    template <typename Handler, typename Arguments>
    ComPtr<Handler> eventHandler(REFIID id, void (WebView2View::*handle)(Arguments*));
    void onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* arguments);
    void onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* arguments);
    void onMoveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* arguments);
    void onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* arguments);
    void onProcessFailed(ICoreWebView2ProcessFailedEventArgs* arguments);

    // The runtime keeps handlers, and dialogs return, long after the host may have closed the editor.
    std::weak_ptr<bool> liveness() const { return alive_; }

    // Before the runtime's objects, so that it ends after them.
    SingleThreadedApartment apartment_;
    WebView2Loader loader_;
    HWND parent_;
    WebViewClient& client_;
    std::string documentScript_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webView_;
    HWND noticeWindow_ = nullptr;
    std::unique_ptr<Timer> dialogTimer_;
    bool dialogOpen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace virela::platform

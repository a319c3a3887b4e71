#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/WebView.h"
#include "platform/linux/ViewChannel.h"

namespace virela::platform {

// The WebKit view. It decides nothing itself: requests, navigations and failures go to the module as messages.
// It lives as long as the process.
class PageView {
public:
    using Sender = std::function<void(const ViewMessage&)>;

    PageView(const WebViewSettings& settings, Sender send);

    GtkWidget* widget() const { return GTK_WIDGET(view_); }
    void navigate(const std::string& uri);
    void runScript(const std::string& script, std::uint32_t ticket);
    void answerRequest(std::uint32_t ticket, std::uint32_t status, const std::string& contentType,
                       const std::string& body);
    void answerNavigation(std::uint32_t ticket, bool allowed);

private:
    WebKitWebContext* createContext(const std::string& userDataFolder);
    void installBridge(const std::string& documentScript);
    void guardNavigation();
    void watchRenderer();

    Sender send_;
    WebKitWebView* view_ = nullptr;
    std::string documentUri_;
    guint hangTimer_ = 0;
    std::uint32_t lastTicket_ = 0;
    std::map<std::uint32_t, WebKitURISchemeRequest*> requests_;
    std::map<std::uint32_t, WebKitPolicyDecision*> navigations_;
};

}  // namespace virela::platform

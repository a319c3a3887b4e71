#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/WebView.h"
#include "platform/linux/HelperProcess.h"

namespace virela::platform {

// A view shown by the helper program. The browser and its toolkit stay out of the host's process, where they could
// clash with the host's own. Main thread only.
class HelperView final : public WebView {
public:
    HelperView(std::string program, NativeWindow parent, WebViewClient& client);

    // Hands the client what the helper has sent. The pointer expires with the view.
    std::weak_ptr<const std::function<void()>> poller() const { return poller_; }

    void open(const WebViewSettings& settings) override;
    std::string_view pageOrigin() const override { return kViewOrigin; }
    void setSize(PixelSize size) override;
    void navigate(std::string_view uri) override;
    bool runScript(std::string_view script, std::function<void()> onDone) override;
    void showNotice(std::string_view text) override;
    void focusParent() override;
    void postKeyToParent(int virtualKey, bool down) override;
    bool isAltHeld() const override { return altHeld_; }
    void chooseFile(const FileDialog& dialog, std::function<void(const std::string&)> onChosen) override;
    void openFolder(const std::string& path) override;

private:
    void startHelper();
    void onHelperExit();
    // Starts a new helper where the last one was lost with a page process, and says whether there is one.
    bool reachHelper();
    void poll();
    void handle(const ViewMessage& message);
    bool send(const ViewMessage& message);

    std::string program_;
    NativeWindow parent_;
    WebViewClient& client_;
    WebViewSettings settings_;
    std::optional<PixelSize> size_;
    std::unique_ptr<HelperProcess> helper_;
    bool created_ = false;
    bool rendererLost_ = false;  // the helper has said that it ends with its page process
    bool helperWanted_ = false;  // a new helper starts when the client next needs one
    bool noticeShown_ = false;
    bool altHeld_ = false;
    std::uint32_t lastTicket_ = 0;
    std::map<std::uint32_t, std::function<void()>> runningScripts_;
    std::function<void(const std::string&)> onFileChosen_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<const std::function<void()>> poller_;
};

}  // namespace virela::platform

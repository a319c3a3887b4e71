#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace virela::platform {

// An HWND on Windows, a window id on X11.
using NativeWindow = std::uintptr_t;

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

enum class ViewFailure { BrowserExited, RendererExited, RendererUnresponsive };

// The answer to a request under the page's origin. The texts must outlive the view.
struct WebResource {
    int status = 0;
    std::string_view reason;
    std::string_view contentType;
    std::string_view body;
};

struct WebViewSettings {
    std::string userDataFolder;  // empty leaves the choice to the browser
    std::string documentScript;  // runs in every new document before the document's own scripts
};

struct FileDialog {
    enum class Mode { Open, Save };

    Mode mode = Mode::Open;
    std::string typeName;
    std::string extension;  // without the dot
    bool completesExtension = false;
    std::string proposedName;
};

// What a view asks and tells its owner, always on the main thread and never once the view is destroyed.
class WebViewClient {
public:
    virtual void onViewCreated() = 0;
    // `source` is the address of the document that posted the message.
    virtual void onWebMessage(std::string_view source, std::string_view text) = 0;
    virtual WebResource onResourceRequested(std::string_view uri) = 0;
    virtual void onProcessFailed(ViewFailure failure) = 0;
    virtual bool allowsNavigation(std::string_view uri) const = 0;
    // Whether tabbing past the page's last control leaves the focus in the view.
    virtual bool keepsFocus() const = 0;

protected:
    ~WebViewClient() = default;
};

// A browser view inside a window of the host. Main thread only; all text is UTF-8.
// Destroying the view closes it, at any moment, even while it is being created or a dialog is open.
class WebView {
public:
    virtual ~WebView() = default;

    // Starts creating the view, which fills its parent. The client hears of success only; until then the other
    // operations do nothing. A view that cannot be created may say why in its window.
    virtual void open(const WebViewSettings& settings) = 0;
    // The address under which requests go to the client. It ends in a slash.
    virtual std::string_view pageOrigin() const = 0;

    virtual void setSize(PixelSize size) = 0;
    virtual void navigate(std::string_view uri) = 0;
    // False when the script could not be started; `onDone` then never runs.
    virtual bool runScript(std::string_view script, std::function<void()> onDone) = 0;
    // Hides the page for good and shows the text in its place. Only the first call counts.
    virtual void showNotice(std::string_view text) = 0;

    virtual void focusParent() = 0;
    // The key is a Windows virtual-key code, which is what the page's key events carry on every platform.
    virtual void postKeyToParent(int virtualKey, bool down) = 0;
    // True while Alt is held and the window around the view is in front.
    virtual bool isAltHeld() const = 0;

    // `onChosen` runs later, and only if the user picks a file and the view still exists. There is one dialog at a
    // time.
    virtual void chooseFile(const FileDialog& dialog, std::function<void(const std::string& path)> onChosen) = 0;
    virtual void openFolder(const std::string& path) = 0;
};

}  // namespace virela::platform

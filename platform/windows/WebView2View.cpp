/*
 * Hosts a WebView2 browser in a parent window and passes its events to a client. Creation is
 * asynchronous: open asks for an environment, whose callback asks for a controller, whose callback
 * sets up the view and calls onViewCreated. A failure on that path puts a text notice in the
 * window instead. Callbacks given to the runtime can come after the view is destroyed, so they
 * carry a liveness token and test it before they touch a member. Requests under the page origin
 * are answered by the client, not by a server.
 */
#include "platform/windows/WebView2View.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>

#include "platform/Paths.h"
#include "platform/windows/FileDialogs.h"
#include "platform/windows/ThreadTimer.h"

namespace virela::platform {
namespace {

// The top-level name is reserved, so this can never be anyone's real site.
constexpr std::string_view kPageOrigin = "https://virela.example/";

constexpr int kNoticeMarginPixels = 20;
constexpr int kNoticeHeightPixels = 60;

// What the editor's window says in place of a view that cannot be created.
constexpr std::string_view kBuiltWithoutEditorNotice =
    "This build of Virela was made without its editor, but the sound works as usual.";
constexpr std::string_view kLoaderMissingNotice =
    "To see the editor, put the WebView2Loader.dll that came with Virela into the folder ";
constexpr std::string_view kLoaderMissingNoticeEnd = " and open this window again.";
constexpr std::string_view kRuntimeMissingNotice =
    "To see the editor, install the Microsoft Edge WebView2 Runtime from Microsoft's website and open this window "
    "again.";
constexpr std::string_view kApartmentNotice =
    "This host opens the editor on a thread that cannot show it, but the sound plays on as usual.";
constexpr std::string_view kBrowserFailedNotice =
    "The editor could not start its browser: install or repair the Microsoft Edge WebView2 Runtime and open this "
    "window again.";

// An empty path means that there is no place to name, so the text offers no remedy; otherwise it
// names the folder and not the file.
std::string loaderMissingNotice(std::string_view loaderPath) {
    if (loaderPath.empty()) return std::string(kBuiltWithoutEditorNotice);
    return std::string(kLoaderMissingNotice).append(parentPath(loaderPath)).append(kLoaderMissingNoticeEnd);
}

// File-not-found is how WebView2 reports that no runtime is installed. It is tested first, so that
// this advice wins even when the apartment is not ready either.
std::string_view creationFailureNotice(HRESULT result, bool apartmentReady) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return kRuntimeMissingNotice;
    if (result == RPC_E_CHANGED_MODE || !apartmentReady) return kApartmentNotice;
    return kBrowserFailedNotice;
}

// Left and top are zero in a client rectangle, so right and bottom serve as width and height. If
// the call fails, all four stay zero.
RECT clientRectangle(HWND window) {
    RECT rectangle{};
    GetClientRect(window, &rectangle);
    return rectangle;
}

// The repeat count, scan code and state bits that Windows sends with a key.
LPARAM keyData(int virtualKey, bool down) {
    constexpr UINT kExtendedPrefix = 0xE0;
    constexpr UINT kExtendedBit = 1u << 24;
    constexpr UINT kReleaseBits = 0xC0000000u;
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC_EX);
    // Scan code 0xE04D, for example, has the extended prefix: pressing gives 0x014D0001, and
    // releasing adds the top two bits for 0xC14D0001.
    return 1 | (scan & 0xFF) << 16 | (scan >> 8 == kExtendedPrefix ? kExtendedBit : 0) | (down ? 0 : kReleaseBits);
}

}  // namespace

WebView2View::~WebView2View() {
    // Comes first, so that a callback which arrives during the steps below finds the token expired
    // and leaves the half-destroyed view alone.
    alive_.reset();
    // The waiting dialog's callback holds a bare pointer to the view and tests no token, so its
    // timer has to go with the view.
    dialogTimer_.reset();
    if (noticeWindow_) DestroyWindow(noticeWindow_);
    if (controller_) controller_->Close();
}

void WebView2View::open(const WebViewSettings& settings) {
    if (!loader_.createEnvironment) return showNotice(loaderMissingNotice(loader_.path));
    documentScript_ = settings.documentScript;
    const std::wstring folder = toUtf16(settings.userDataFolder);
    const auto handler = comCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this, alive = liveness()](HRESULT result, ICoreWebView2Environment* environment) {
            if (alive.expired()) return;
            if (SUCCEEDED(result) && environment)
                onEnvironmentCreated(environment);
            else
                failCreation(result);
        });
    // An empty folder is passed as null, which makes WebView2 choose its default place for user
    // data.
    const HRESULT result =
        loader_.createEnvironment(nullptr, folder.empty() ? nullptr : folder.c_str(), nullptr, handler.Get());
    if (FAILED(result)) failCreation(result);
}

// A runtime may also answer a request that it refused, so this can come twice.
void WebView2View::failCreation(HRESULT result) { showNotice(creationFailureNotice(result, apartment_.isReady())); }

void WebView2View::onEnvironmentCreated(ICoreWebView2Environment* environment) {
    // Kept beyond this step, because onResourceRequested creates its responses from it.
    environment_ = environment;
    const auto handler = comCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this, alive = liveness()](HRESULT result, ICoreWebView2Controller* controller) {
            if (alive.expired()) {
                // The view that asked is gone and nobody else knows of this controller, so it is
                // closed here or its browser would linger.
                if (controller) controller->Close();
            } else if (FAILED(result) || !controller) {
                failCreation(result);
            } else {
                onControllerCreated(controller);
            }
        });
    const HRESULT result = environment_->CreateCoreWebView2Controller(parent_, handler.Get());
    if (FAILED(result)) failCreation(result);
}

void WebView2View::onControllerCreated(ICoreWebView2Controller* controller) {
    // Stored before the web view is fetched, so that if this fails, showNotice can hide the
    // controller and the destructor can close it.
    controller_ = controller;
    if (FAILED(controller_->get_CoreWebView2(&webView_)) || !webView_) return failCreation(E_NOINTERFACE);
    configureController();
    configureSettings();
    subscribe();
    // Comes last, so that a client which navigates from here already has its settings, document
    // script and handlers in place.
    client_.onViewCreated();
}

void WebView2View::configureController() {
    controller_->put_Bounds(clientRectangle(parent_));
    // The newer interfaces are optional: on a runtime without them the view still works, just
    // without a transparent background or the ban on dropped files.
    if (const auto second = queryInterface<ICoreWebView2Controller2>(controller_.Get(), IID_ICoreWebView2Controller2))
        second->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{});
    if (const auto fourth = queryInterface<ICoreWebView2Controller4>(controller_.Get(), IID_ICoreWebView2Controller4))
        fourth->put_AllowExternalDrop(FALSE);
}

void WebView2View::configureSettings() {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webView_->get_Settings(&settings)) || !settings) return;
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    // Turns off browser keys such as F5 for reload, where the runtime supports it.
    if (const auto third = queryInterface<ICoreWebView2Settings3>(settings.Get(), IID_ICoreWebView2Settings3))
        third->put_AreBrowserAcceleratorKeysEnabled(FALSE);
}

// Wraps a member function as a COM handler that does nothing once the view is gone. Arguments is
// deduced from the member, and the sender stays generic because it is a controller for focus
// events and a web view for the others.
template <typename Handler, typename Arguments>
ComPtr<Handler> WebView2View::eventHandler(REFIID id, void (WebView2View::*handle)(Arguments*)) {
    return comCallback<Handler>(id, [this, handle, alive = liveness()](auto* /*sender*/, Arguments* arguments) {
        if (!alive.expired()) (this->*handle)(arguments);
    });
}

void WebView2View::subscribe() {
// The pointer comes from a temporary that lives until the end of the full call; the runtime takes
// its own reference within it.
#define HANDLER(Interface, member) eventHandler<Interface>(IID_##Interface, &WebView2View::member).Get()
    EventRegistrationToken token{};  // never needed again, since closing the controller drops every handler
    webView_->add_NavigationStarting(HANDLER(ICoreWebView2NavigationStartingEventHandler, onNavigationStarting),
                                     &token);
    webView_->AddScriptToExecuteOnDocumentCreated(toUtf16(documentScript_).c_str(), nullptr);
    webView_->add_WebMessageReceived(HANDLER(ICoreWebView2WebMessageReceivedEventHandler, onWebMessage), &token);
    controller_->add_MoveFocusRequested(HANDLER(ICoreWebView2MoveFocusRequestedEventHandler, onMoveFocusRequested),
                                        &token);
    // The asterisk makes the filter cover every address below the origin, so requests elsewhere
    // never reach onResourceRequested.
    webView_->AddWebResourceRequestedFilter((toUtf16(kPageOrigin) + L'*').c_str(),
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    webView_->add_WebResourceRequested(HANDLER(ICoreWebView2WebResourceRequestedEventHandler, onResourceRequested),
                                       &token);
    webView_->add_ProcessFailed(HANDLER(ICoreWebView2ProcessFailedEventHandler, onProcessFailed), &token);
#undef HANDLER
}

void WebView2View::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* arguments) {
    const auto uri = readComText([&](LPWSTR* text) { return arguments->get_Uri(text); });
    if (uri && !client_.allowsNavigation(*uri)) arguments->put_Cancel(TRUE);
}

// A message that is not a string is dropped. The client gets the sender's address too, so that it
// can judge where the message came from.
void WebView2View::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* arguments) {
    const auto source = readComText([&](LPWSTR* text) { return arguments->get_Source(text); });
    const auto message = readComText([&](LPWSTR* text) { return arguments->TryGetWebMessageAsString(text); });
    if (source && message) client_.onWebMessage(*source, *message);
}

void WebView2View::onMoveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* arguments) {
    // Handled means that focus stays in the page when the user tabs past its last element.
    if (client_.keepsFocus()) arguments->put_Handled(TRUE);
}

void WebView2View::onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* arguments) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(arguments->get_Request(&request)) || !request) return;
    const auto uri = readComText([&](LPWSTR* text) { return request->get_Uri(text); });
    // An unreadable address becomes an empty one, so the client still decides the answer.
    const WebResource resource = client_.onResourceRequested(uri.value_or(""));

    ComPtr<IStream> body;
    // The stream copies the bytes, so it may outlive the resource. It arrives with one reference,
    // which Attach takes over without adding another.
    if (!resource.body.empty())
        body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(resource.body.data()),
                                      static_cast<UINT>(resource.body.size())));
    const std::wstring headers = L"Content-Type: " + toUtf16(resource.contentType);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(body.Get(), resource.status, toUtf16(resource.reason).c_str(),
                                                          headers.c_str(), &response)))
        arguments->put_Response(response.Get());
}

void WebView2View::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* arguments) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(arguments->get_ProcessFailedKind(&kind))) return;
    // The runtime restarts its other processes by itself.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        client_.onProcessFailed(ViewFailure::BrowserExited);
    else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        client_.onProcessFailed(ViewFailure::RendererExited);
    else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
        client_.onProcessFailed(ViewFailure::RendererUnresponsive);
}

std::string_view WebView2View::pageOrigin() const { return kPageOrigin; }

void WebView2View::setSize(PixelSize size) {
    // RECT holds signed values, so a width of 3,000,000,000 becomes 2,147,483,647 instead of
    // turning negative.
    const auto side = [](std::uint32_t pixels) { return static_cast<LONG>(std::min<std::uint32_t>(pixels, LONG_MAX)); };
    // A size that comes before the controller is not stored; configureController reads the
    // parent's client area instead.
    if (controller_) controller_->put_Bounds({0, 0, side(size.width), side(size.height)});
}

void WebView2View::navigate(std::string_view uri) {
    if (webView_) webView_->Navigate(toUtf16(uri).c_str());
}

// False means that the script was not accepted and onDone will not be needed. Otherwise onDone
// runs when the script has finished, even if it failed, unless the view has gone by then.
bool WebView2View::runScript(std::string_view script, std::function<void()> onDone) {
    if (!webView_) return false;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler;
    if (onDone)
        handler = comCallback<ICoreWebView2ExecuteScriptCompletedHandler>(
            IID_ICoreWebView2ExecuteScriptCompletedHandler,
            [onDone = std::move(onDone), alive = liveness()](HRESULT, LPCWSTR) {
                if (!alive.expired()) onDone();
            });
    return SUCCEEDED(webView_->ExecuteScript(toUtf16(script).c_str(), handler.Get()));
}

void WebView2View::showNotice(std::string_view text) {
    // The first notice stays, so a second report of the same failure changes nothing.
    if (noticeWindow_) return;
    if (controller_) controller_->put_IsVisible(FALSE);
    const RECT area = clientRectangle(parent_);
    // The text is centred vertically in the parent: a client area of 800 by 600 puts it at 20, 270
    // with a size of 760 by 60.
    noticeWindow_ =
        CreateWindowExW(0, L"STATIC", toUtf16(text).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, kNoticeMarginPixels,
                        area.bottom / 2 - kNoticeHeightPixels / 2, area.right - 2 * kNoticeMarginPixels,
                        kNoticeHeightPixels, parent_, nullptr, nullptr, nullptr);
}

void WebView2View::focusParent() { SetFocus(parent_); }

void WebView2View::postKeyToParent(int virtualKey, bool down) {
    // Posted rather than sent, so this returns at once and the parent handles the key later from
    // its message loop.
    PostMessageW(parent_, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey), keyData(virtualKey, down));
}

bool WebView2View::isAltHeld() const {
    // The high bit says that the key is down now.
    if ((GetAsyncKeyState(VK_MENU) & 0x8000) == 0) return false;
    const HWND front = GetForegroundWindow();
    const HWND owner = GetAncestor(parent_, GA_ROOTOWNER);
    // Alt counts only while the parent's top-level window, or the window that owns it, is in
    // front; otherwise it is meant for another program.
    return front && (front == GetAncestor(parent_, GA_ROOT) || front == (owner ? owner : parent_));
}

// The page asks from inside one of the runtime's events, where WebView2 supports no message loop: it would deliver
// nothing more, and the host could close the view under that event. So the dialog opens once the event has returned.
void WebView2View::chooseFile(const FileDialog& dialog, std::function<void(const std::string&)> onChosen) {
    // One dialog at a time: a request made while another waits or is open is dropped, and its
    // onChosen is never called.
    if (dialogTimer_ || dialogOpen_) return;
    dialogTimer_ = startThreadTimer(std::chrono::milliseconds(0), [this, dialog, onChosen = std::move(onChosen)] {
        dialogTimer_.reset();
        runDialog(dialog, onChosen);
    });
}

// Both references point into the copy of the callback that the timer keeps on its stack, so they
// stay valid after the timer, and even the view, is destroyed.
void WebView2View::runDialog(const FileDialog& dialog, const std::function<void(const std::string&)>& onChosen) {
    const auto alive = liveness();
    dialogOpen_ = true;
    const auto path = showFileDialog(GetAncestor(parent_, GA_ROOT), dialog);
    // The dialog runs a message loop in which the host may destroy the view, so no member may be
    // touched before this test.
    if (alive.expired()) return;
    dialogOpen_ = false;
    // No path means no choice, and the client is not told.
    if (path) onChosen(*path);
}

void WebView2View::openFolder(const std::string& path) {
    ShellExecuteW(nullptr, L"open", toUtf16(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace virela::platform

/*
 * Implements the WebView2 COM interfaces with small fakes that write down calls instead of showing
 * a browser. The view enters through createEnvironment and leaves a handler there; the complete
 * functions then hand over an environment, from it a controller, and from that a view with its
 * settings. Event handlers are kept in the ScriptedRuntime, and the functions that raise an event
 * build it on the stack, invoke the handler and, where there is an answer, return what it set. The
 * fakes reach the one ScriptedRuntime through a global pointer, so it has to exist before the
 * first fake and outlive the last.
 */
#include "tests/editor/windows/ScriptedRuntime.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <utility>

#define METHOD HRESULT STDMETHODCALLTYPE

namespace virela::test {
namespace {

using platform::toUtf16;
using platform::toUtf8;
using std::to_string;

// createEnvironment is handed out as a plain function without an object, so this is how it and the
// fakes find the current instance.
ScriptedRuntime* runtime = nullptr;

// Returning S_OK lets a fake method record its call and succeed in one statement.
HRESULT note(const std::string& call) {
    runtime->calls.push_back(call);
    return S_OK;
}

// Keeps the handler so that the test can invoke it later. A second subscription replaces the
// first, and the caller's registration token is left unwritten.
template <typename Handler>
HRESULT subscribe(const char* call, ComPtr<Handler>& place, Handler* handler) {
    place = handler;
    return note(call);
}

bool isSingleThreadedApartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

// SHStrDupW allocates with the COM task allocator, so the receiver has to free the text with
// CoTaskMemFree.
HRESULT giveText(const std::string& text, LPWSTR* out) { return SHStrDupW(toUtf16(text).c_str(), out); }

// Reference counting for the fakes. A new object starts at zero references, and give or a ComPtr
// takes the first, so a plain new needs no matching Release. Construction and destruction move
// liveObjects, through which a test can see a reference that was not released.
template <typename Interface>
class Object : public Interface {
public:
    Object() { ++runtime->liveObjects; }
    virtual ~Object() { --runtime->liveObjects; }

    // The view asks only for the newer forms of an interface that it already holds.
    METHOD QueryInterface(REFIID, void** object) override {
        *object = runtime->offersNewerInterfaces ? this : nullptr;
        // The out pointer is already null here, which COM requires of a failed query.
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local, because the member is gone once the object has deleted itself.
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

private:
    ULONG references_ = 0;
};

template <typename Made, typename Interface>
HRESULT give(Made* object, Interface** out) {
    *out = object;
    // This reference belongs to the caller. For a fresh object it is the first, and for the
    // request inside a ResourceEvent it comes on top of the event's own.
    object->AddRef();
    return S_OK;
}

struct Settings : Object<ICoreWebView2Settings3> {
    METHOD put_AreDevToolsEnabled(BOOL on) override { return note("DevTools " + to_string(on)); }
    METHOD put_AreDefaultContextMenusEnabled(BOOL on) override { return note("ContextMenus " + to_string(on)); }
    METHOD put_IsZoomControlEnabled(BOOL on) override { return note("ZoomControl " + to_string(on)); }
    METHOD put_AreBrowserAcceleratorKeysEnabled(BOOL on) override { return note("AcceleratorKeys " + to_string(on)); }
};

struct View : Object<ICoreWebView2> {
    METHOD get_Settings(ICoreWebView2Settings** settings) override { return give(new Settings, settings); }
    METHOD Navigate(LPCWSTR uri) override { return note("Navigate " + toUtf8(uri)); }
    // Scripts go into their own list, apart from calls. The completion handler waits for
    // completeScripts, so a test can keep a script running for as long as it needs. A null handler
    // is accepted.
    METHOD ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        runtime->scripts.push_back(toUtf8(script));
        if (handler) runtime->onScripts.emplace_back(handler);
        return S_OK;
    }
    // The completion handler is not kept or invoked, so the caller must not wait for it.
    METHOD AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        return note("DocumentScript " + toUtf8(script));
    }
    METHOD AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return note("Filter " + toUtf8(uri));
    }
    METHOD add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                  EventRegistrationToken*) override {
        return subscribe("NavigationStarting", runtime->onNavigation, handler);
    }
    METHOD add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                  EventRegistrationToken*) override {
        return subscribe("WebMessageReceived", runtime->onMessage, handler);
    }
    METHOD add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                    EventRegistrationToken*) override {
        return subscribe("WebResourceRequested", runtime->onResource, handler);
    }
    METHOD add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken*) override {
        return subscribe("ProcessFailed", runtime->onFailure, handler);
    }
};

struct Controller : Object<ICoreWebView2Controller4> {
    // Each request makes a new view. Two of them would behave alike, because what they record and
    // keep lives in the runtime.
    METHOD get_CoreWebView2(ICoreWebView2** view) override { return give(new View, view); }
    METHOD put_Bounds(RECT r) override {
        return note("Bounds " + to_string(r.left) + ' ' + to_string(r.top) + ' ' + to_string(r.right) + ' ' +
                    to_string(r.bottom));
    }
    METHOD put_IsVisible(BOOL visible) override { return note("Visible " + to_string(visible)); }
    METHOD put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
        // The four bytes are added as int, so the sum is 0 only when each of them is 0, which is a
        // fully transparent background.
        return note("Background " + to_string(c.A + c.R + c.G + c.B));
    }
    METHOD put_AllowExternalDrop(BOOL allowed) override { return note("ExternalDrop " + to_string(allowed)); }
    METHOD add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                  EventRegistrationToken*) override {
        return subscribe("MoveFocusRequested", runtime->onMoveFocus, handler);
    }
    METHOD Close() override { return note("Close"); }
};

struct ResourceResponse : Object<ICoreWebView2WebResourceResponse> {
    ScriptedRuntime::Response content;
};

std::string readAll(IStream& stream) {
    std::string bytes;
    char buffer[4096];
    // A read at the end may still report success, so the count has to end the loop: 10000 bytes
    // can come as 4096, 4096 and 1808, and then a read yields 0.
    for (ULONG count = 0; SUCCEEDED(stream.Read(buffer, sizeof buffer, &count)) && count > 0;)
        bytes.append(buffer, count);
    return bytes;
}

struct Environment : Object<ICoreWebView2Environment> {
    METHOD CreateCoreWebView2Controller(HWND parent,
                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // Checking the parent here makes a controller that was asked for without a live window
        // show up as a different call.
        return subscribe(IsWindow(parent) ? "CreateController" : "CreateController without a window",
                         runtime->onController, handler);
    }
    METHOD CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                     ICoreWebView2WebResourceResponse** out) override {
        auto* response = new ResourceResponse;
        // The stream is read at once, so the test needs no stream later. A missing stream becomes
        // no value, which stays distinct from an empty body.
        response->content = {status, toUtf8(reason), toUtf8(headers),
                             content ? std::optional(readAll(*content)) : std::nullopt};
        return give(response, out);
    }
};

struct Request : Object<ICoreWebView2WebResourceRequest> {
    std::string uri;
    METHOD get_Uri(LPWSTR* out) override { return giveText(uri, out); }
};

struct ResourceEvent : Object<ICoreWebView2WebResourceRequestedEventArgs> {
    ComPtr<Request> request = new Request;
    ScriptedRuntime::Response response;
    METHOD get_Request(ICoreWebView2WebResourceRequest** out) override { return give(request.Get(), out); }
    METHOD put_Response(ICoreWebView2WebResourceResponse* given) override {
        // The cast holds for responses made by CreateWebResourceResponse above. The content is
        // copied, so it outlasts the response object.
        response = static_cast<ResourceResponse*>(given)->content;
        return S_OK;
    }
};

struct NavigationEvent : Object<ICoreWebView2NavigationStartingEventArgs> {
    std::string uri;
    bool cancelled = false;
    METHOD get_Uri(LPWSTR* out) override { return giveText(uri, out); }
    METHOD put_Cancel(BOOL cancel) override {
        cancelled = cancel;
        return S_OK;
    }
};

struct MessageEvent : Object<ICoreWebView2WebMessageReceivedEventArgs> {
    std::string source;
    std::optional<std::string> text;
    METHOD get_Source(LPWSTR* out) override { return giveText(source, out); }
    // No text stands for a message that the page did not post as a string, and the call then
    // fails.
    METHOD TryGetWebMessageAsString(LPWSTR* out) override { return text ? giveText(*text, out) : E_INVALIDARG; }
};

struct FocusEvent : Object<ICoreWebView2MoveFocusRequestedEventArgs> {
    bool handled = false;
    METHOD put_Handled(BOOL given) override {
        handled = given;
        return S_OK;
    }
};

struct FailureEvent : Object<ICoreWebView2ProcessFailedEventArgs> {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    METHOD get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
        *out = kind;
        return S_OK;
    }
};

}  // namespace

ScriptedRuntime::ScriptedRuntime() { runtime = this; }
ScriptedRuntime::~ScriptedRuntime() { runtime = nullptr; }

HRESULT ScriptedRuntime::createEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder,
                                           ICoreWebView2EnvironmentOptions* options,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // The view is expected to pass neither a browser folder of its own nor options.
    if (browserFolder || options) return E_INVALIDARG;
    // As the real runtime does, since its windows and events belong to a single-threaded apartment.
    if (!isSingleThreadedApartment()) return RPC_E_CHANGED_MODE;
    // A refusal keeps no handler and records no call, so there is nothing to complete afterwards.
    if (FAILED(runtime->refusal)) return runtime->refusal;
    runtime->onEnvironment = handler;
    return note("CreateEnvironment " + toUtf8(userDataFolder ? userDataFolder : L""));
}

void ScriptedRuntime::completeEnvironment(HRESULT result) {
    // The macro's result is void, so the failure can be reported and the function left in one
    // statement. The test itself goes on.
    if (!onEnvironment) return ADD_FAILURE() << "no environment was asked for";
    const ComPtr<Environment> environment = SUCCEEDED(result) ? new Environment : nullptr;
    // The slot is emptied before the call, so the handler may ask for another environment from
    // inside it. The local reference ends with this function, and the environment lives on only if
    // the view took one of its own.
    std::exchange(onEnvironment, nullptr)->Invoke(result, environment.Get());
}

void ScriptedRuntime::completeController(HRESULT result) {
    if (!onController) return ADD_FAILURE() << "no controller was asked for";
    const ComPtr<Controller> controller = SUCCEEDED(result) ? new Controller : nullptr;
    std::exchange(onController, nullptr)->Invoke(result, controller.Get());
}

void ScriptedRuntime::completeScripts() {
    // The list is taken out first, because a handler may run the next script, and that adds to
    // onScripts during the loop.
    for (const auto& handler : std::exchange(onScripts, {})) handler->Invoke(S_OK, L"null");
}

ScriptedRuntime::Response ScriptedRuntime::request(const std::string& uri) {
    ResourceEvent event;
    event.request->uri = uri;
    // The handler gets no sender and has to set its answer before Invoke returns. If it sets none,
    // the status stays 0.
    onResource->Invoke(nullptr, &event);
    return event.response;
}

bool ScriptedRuntime::isNavigationCancelled(const std::string& uri) {
    NavigationEvent event;
    event.uri = uri;
    onNavigation->Invoke(nullptr, &event);
    return event.cancelled;
}

bool ScriptedRuntime::isFocusMoveHandled() {
    // The event starts as not handled, so a handler that does nothing reads as false.
    FocusEvent event;
    onMoveFocus->Invoke(nullptr, &event);
    return event.handled;
}

void ScriptedRuntime::postMessage(const std::string& source, const std::optional<std::string>& text) {
    MessageEvent event;
    event.source = source;
    event.text = text;
    onMessage->Invoke(nullptr, &event);
}

void ScriptedRuntime::failProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    FailureEvent event;
    event.kind = kind;
    onFailure->Invoke(nullptr, &event);
}

}  // namespace virela::test

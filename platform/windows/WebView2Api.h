/*
 * Gives the view one set of WebView2 names to compile against, whether or not the build has the
 * SDK. The chain starts at the loader's function, which yields an environment; that creates a
 * controller, and the controller hands out the web view. The first two steps answer through
 * completed handlers, and later events arrive through handlers registered on the web view or the
 * controller.
 */
#pragma once

// The part of WebView2 that the editor uses: from the SDK when the build has one, else from the declarations below.

#include <windows.h>

#include <objidl.h>

#include <string>

#ifdef VIRELA_WEBVIEW2_SDK

#include <WebView2.h>

#else

// These carry the SDK's public names but not its binary layout or its interface ids. They let the view compile and run
// against a scripted runtime, and must never meet the real one: without the SDK, `findWebView2Loader` finds nothing.

struct EventRegistrationToken {
    // Filled in by the add_ methods to identify one subscription.
    INT64 value;
};

// A is the opacity, so a value-initialised colour is fully transparent, which is what the view
// passes.
struct COREWEBVIEW2_COLOR {
    BYTE A, R, G, B;
};

enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL };

// Zero is a real kind here, the browser's exit, so a variable that was only initialised must not
// be read as an answer when get_ProcessFailedKind fails.
enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
};

// The line number keeps the ids apart.
#define VIRELA_INTERFACE_ID(name)                        \
    inline constexpr IID IID_##name {                    \
        __LINE__, 0, 0, { 'V', 'i', 'r', 'e', 'l', 'a' } \
    }
// Declares a callback interface with a single Invoke, together with its id. Each use needs a
// source line to itself, or two interfaces would share an id.
#define VIRELA_HANDLER(name, ...)                                  \
    struct name : IUnknown {                                       \
        virtual HRESULT STDMETHODCALLTYPE Invoke(__VA_ARGS__) = 0; \
    };                                                             \
    VIRELA_INTERFACE_ID(name)

// The handlers below take pointers to these before they are defined. The environment options and
// the script-added handler stay incomplete, which is enough because the view passes null for both.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

// Needs no methods, since the view only carries it from CreateWebResourceResponse to put_Response.
struct ICoreWebView2WebResourceResponse : IUnknown {};

struct ICoreWebView2WebResourceRequest : IUnknown {
    // The caller owns the returned string and frees it with CoTaskMemFree, as for the other
    // LPWSTR* results in these interfaces.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    // A request that is given no response goes on to the network as usual.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Has to be set before the event handler returns.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    // Fails when the page posted something other than a string.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

struct ICoreWebView2MoveFocusRequestedEventArgs : IUnknown {
    // TRUE tells the runtime that the host has dealt with the request, so focus is not moved on.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;
};

// The HRESULT comes first and has to be checked, because the pointer may be null when creation
// failed.
VIRELA_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*);
VIRELA_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*);
// The string is the script's result as JSON.
VIRELA_HANDLER(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR);
VIRELA_HANDLER(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*);
VIRELA_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*);
VIRELA_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
               ICoreWebView2WebResourceRequestedEventArgs*);
VIRELA_HANDLER(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*);
// The sender is the controller here and the web view in the other events, so code that serves both
// has to leave the sender's type open.
VIRELA_HANDLER(ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller*,
               ICoreWebView2MoveFocusRequestedEventArgs*);

struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

// Later additions come as derived interfaces that an older runtime may not have, so they are
// reached through QueryInterface and may be absent.
struct ICoreWebView2Settings3 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};
// Ids exist just for the handlers and for the interfaces that the view queries by id.
VIRELA_INTERFACE_ID(ICoreWebView2Settings3);

struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // Returns before the script has run; the handler may be null when nobody waits for the result.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    // The script runs in each document loaded afterwards, before the page's own scripts, and does
    // not reach a document that is already there.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    // Without a matching filter, the WebResourceRequested event is not raised at all.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
};

// Holds the window side of the view: its place, visibility, focus and end.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    // Ends the view explicitly, rather than leaving that to the last reference.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};
VIRELA_INTERFACE_ID(ICoreWebView2Controller2);

// Derives from ICoreWebView2Controller2, but a runtime may offer that one and not this, so each is
// queried separately.
struct ICoreWebView2Controller4 : ICoreWebView2Controller2 {
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allowed) = 0;
};
VIRELA_INTERFACE_ID(ICoreWebView2Controller4);

struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // A null content gives a response without a body. Responses come only from the environment, so
    // it has to be kept after the controller exists.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

#undef VIRELA_HANDLER
#undef VIRELA_INTERFACE_ID

#endif

namespace virela::platform {

// The type of the loader's CreateCoreWebView2EnvironmentWithOptions.
using CreateWebView2Environment = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, PCWSTR userDataFolder,
                                                           ICoreWebView2EnvironmentOptions* options,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// A null function with a path means that the library could not be loaded or lacks the entry point;
// the path then lets the view tell the user which folder to put it in.
struct WebView2Loader {
    CreateWebView2Environment createEnvironment = nullptr;  // null when the library is missing
    std::string path;                                       // where it belongs; empty when the build had no SDK
};

// Looks for the loader library beside the module.
WebView2Loader findWebView2Loader();

}  // namespace virela::platform

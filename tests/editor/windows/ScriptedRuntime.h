#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/windows/Com.h"
#include "platform/windows/WebView2Api.h"

namespace virela::test {

using platform::ComPtr;

// Stands where the WebView2 runtime would: it writes down every call, keeps the handlers, and completes a request or
// raises an event when the test says so. One exists at a time.
class ScriptedRuntime {
public:
    struct Response {
        int status = 0;
        std::string reason;
        std::string headers;
        std::optional<std::string> body;
    };

    ScriptedRuntime();
    ~ScriptedRuntime();

    static HRESULT STDAPICALLTYPE
    createEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

    void completeEnvironment(HRESULT result = S_OK);
    void completeController(HRESULT result = S_OK);
    void completeScripts();

    Response request(const std::string& uri);
    bool isNavigationCancelled(const std::string& uri);
    bool isFocusMoveHandled();
    void postMessage(const std::string& source, const std::optional<std::string>& text);  // nothing: not a string
    void failProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

    bool offersNewerInterfaces = true;
    HRESULT refusal = S_OK;  // what the environment request returns at once
    std::vector<std::string> calls;
    std::vector<std::string> scripts;
    int liveObjects = 0;

    // Left here by the runtime's objects.
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> onEnvironment;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> onController;
    std::vector<ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>> onScripts;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> onNavigation;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> onMessage;
    ComPtr<ICoreWebView2MoveFocusRequestedEventHandler> onMoveFocus;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> onResource;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> onFailure;
};

}  // namespace virela::test

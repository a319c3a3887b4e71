#include "platform/windows/WebView2Api.h"

#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/windows/WideText.h"

namespace virela::platform {
namespace {

#ifdef VIRELA_WEBVIEW2_SDK
constexpr bool kBuiltWithSdk = true;
#else
constexpr bool kBuiltWithSdk = false;
#endif

}  // namespace

WebView2Loader findWebView2Loader() {
    const std::string folder = moduleFolder();
    if (!kBuiltWithSdk || folder.empty()) return {};

    // By its full path, so that no search order can put another library in its place. It is never unloaded, because
    // the runtime may still call into it after the last editor has closed.
    const std::string path = joinPath(folder, "WebView2Loader.dll");
    const HMODULE loader = LoadLibraryW(toUtf16(path).c_str());
    if (!loader) return {nullptr, path};

    // The runtime also keeps our handlers until its requests complete, so this module must not be unloaded either.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&findWebView2Loader), &self);

    const auto address = reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"));
    return {reinterpret_cast<CreateWebView2Environment>(address), path};
}

}  // namespace virela::platform

/*
 * Makes the Windows desktop with the WebView2 loader that findWebView2Loader returns.
 */
#include "platform/windows/Win32Desktop.h"

namespace virela::platform {

std::unique_ptr<Desktop> createDesktop() { return std::make_unique<Win32Desktop>(findWebView2Loader()); }

}  // namespace virela::platform

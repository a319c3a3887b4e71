#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/WebView.h"

namespace virela::platform {

// Shows the common item dialog modally, and returns the chosen path. Needs a thread that is, or can become, a
// single-threaded apartment, and runs the host's message loop meanwhile.
std::optional<std::string> showFileDialog(HWND owner, const FileDialog& request);

}  // namespace virela::platform

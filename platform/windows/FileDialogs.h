#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/WebView.h"

namespace virela::platform {

// Shows the common item dialog modally, and returns the chosen path. Relies on the COM apartment of the host's main
// thread, and runs the host's message loop meanwhile.
std::optional<std::string> showFileDialog(HWND owner, const FileDialog& request);

}  // namespace virela::platform

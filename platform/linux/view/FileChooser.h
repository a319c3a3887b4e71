#pragma once

#include <functional>
#include <string>

#include "platform/WebView.h"
#include "platform/linux/view/EmbeddedWindow.h"

namespace virela::platform {

// Shows the dialog and returns at once. `onClosed` gets the chosen path, or an empty one when the user cancels.
void showFileChooser(const FileDialog& dialog, const EmbeddedWindow& owner,
                     const std::function<void(const std::string& path)>& onClosed);

}  // namespace virela::platform

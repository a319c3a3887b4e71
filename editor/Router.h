#pragma once

#include "editor/PageHooks.h"
#include "editor/PageMessage.h"
#include "platform/WebView.h"

namespace virela {

// Carries out a message of the page by its name: with the view, with the preset and tuning folders, or through a hook.
// The hooks must live as long as the view, since a dialog may answer later. Main thread only.
void dispatchPageMessage(const PageMessage& message, platform::WebView& view, const PageHooks& hooks);

}  // namespace virela

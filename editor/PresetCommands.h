#pragma once

#include <string>
#include <string_view>

#include "platform/WebView.h"

// The preset browser's commands: each does its file work in the library and answers the page. A command that lacks its
// path or content, and a dialog that is cancelled or outlives the editor, gets no answer. Main thread only.
namespace virela {

void onListPresets(platform::WebView& view);
void onReadPreset(platform::WebView& view, const std::string& path);
void onSavePreset(platform::WebView& view, std::string_view json);
void onDeletePreset(platform::WebView& view, const std::string& path);
void onExportPreset(platform::WebView& view, std::string_view json);
void onImportPreset(platform::WebView& view);

}  // namespace virela

#pragma once

#include <string_view>

namespace virela {

// The records of the gui and timer-support extensions, which lead to an instance's `EditorSession` and to the instance
// itself. Null for any other id.
const void* editorExtension(std::string_view id);

}  // namespace virela

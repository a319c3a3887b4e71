#pragma once

#include <string_view>

#include "plugin/commands/PagePushes.h"

namespace virela {

// Edits the drawn shape of an LFO on the side that the morph shows, or works on the library of shapes, and answers the
// page. A refused command changes nothing. Main thread, under the state mutex.
void handleLfoShapeMessage(PluginCore& core, PagePushes& pushes, std::string_view name, std::string_view value);

}  // namespace virela

#pragma once

#include <string_view>

#include "plugin/commands/PagePushes.h"

namespace virela {

// Lists, selects or imports a groove, and answers the page. A refused command changes nothing. Main thread, under the
// state mutex.
void handleGrooveMessage(PluginCore& core, PagePushes& pushes, std::string_view name, std::string_view value);

}  // namespace virela

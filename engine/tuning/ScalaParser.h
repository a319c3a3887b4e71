#pragma once

#include <optional>
#include <string_view>

#include "model/ScaleRecord.h"

namespace virela {

// Reads the text of a .scl file, or refuses it. Without a name the scale takes the file's description.
std::optional<ScaleRecord> parseScalaScale(std::string_view text, std::string_view name);

}  // namespace virela

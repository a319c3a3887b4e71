#pragma once

#include <optional>
#include <string_view>

#include "model/Parameters.h"

namespace virela {

// The normalised value that a user means by a typed text, such as "ladder", "2k" or "250". It is found by searching
// the texts that the parameter shows, so every format can be typed back without a parser of its own.
std::optional<double> paramValueFromText(int index, std::string_view typed, const ParamValues& live);

}  // namespace virela

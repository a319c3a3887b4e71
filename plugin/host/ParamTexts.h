#pragma once

#include <string>

#include "model/Parameters.h"

namespace virela {

// A normalised value as hosts show it. `live` decides whether a rate reads in Hz or in bars.
std::string paramValueText(int index, double normalized, const ParamValues& live);

}  // namespace virela

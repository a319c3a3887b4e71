#pragma once

#include <span>

#include "dsp/Block64.h"

namespace virela {

// Delays a block by up to the length of the history before it, with linear interpolation. Audio thread only.
Block64 delayBy(const Block64& samples, std::span<const float> history, const Block64& in);

}  // namespace virela

#pragma once

#include <span>

#include "model/RatioLockSet.h"
#include "model/ScaleRecord.h"

namespace virela {

// Tells the page's tidying after a tuning change from a choice of the user's: true when the new selection only drops
// picks that the tuning no longer offers. The page never leaves a selection empty, so it may also be the root alone.
bool degreesMatchScale(std::span<const DegreePick> current, std::span<const DegreePick> next, const TuningInfo& tuning);

}  // namespace virela

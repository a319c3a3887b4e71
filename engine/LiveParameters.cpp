/*
 * Fills in the defaults and filters each value on its way in.
 */
#include "engine/LiveParameters.h"

#include <cmath>

namespace virela {

LiveParameters::LiveParameters() {
    for (int i = 0; i < kParamCount; ++i) live_[i].store(paramDefaults[i]);
}

bool LiveParameters::set(int index, double value) {
    if (!isParamIndex(index) || !std::isfinite(value)) return false;
    // A pinned parameter stays at its default, yet the call succeeds.
    live_[index].store(isPinnedParam(index) ? paramDefaults[index] : quantizeDiscreteParam(index, value));
    return true;
}

}  // namespace virela

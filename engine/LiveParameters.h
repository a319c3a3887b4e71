#pragma once

#include "base/Atomics.h"
#include "model/Parameters.h"

namespace virela {

// Snaps a switch to its nearest position; any other parameter passes unchanged.
constexpr double quantizeDiscreteParam(int index, double value) {
    if (paramHas(index, trait::kStepped)) return value > 0.5 ? 1.0 : 0.0;
    if (paramHas(index, trait::kThreeWay)) return value < 0.5 ? 0.0 : value < 1.5 ? 1.0 : 2.0;
    return value;
}

// Every parameter as it was last set from outside, in plain units. Any thread may read or write a value; each block
// reads it once.
class LiveParameters {
public:
    LiveParameters();

    // 0 for an unknown index.
    double get(int index) const { return isParamIndex(index) ? live_[index].load() : 0.0; }

    // Refuses an unknown index and a value that is not finite.
    bool set(int index, double value);

private:
    PerParam<Shared<double>> live_;
};

}  // namespace virela

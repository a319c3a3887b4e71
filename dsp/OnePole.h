#pragma once

#include "dsp/Float4.h"

namespace virela {

// y[i] = x[i] + pole * y[i - 1], four samples at a time. Each vector sums its own inputs first, so only one multiply
// and one add have to wait for the vector before.
class OnePoleLanes {
public:
    OnePoleLanes(float pole, float state)
        : pole_(pole),
          poleSquared_(pole * pole),
          carried_{pole, pole * pole, pole * pole * pole, pole * pole * (pole * pole)},
          last_(state) {}

    Float4 next(Float4 x) {
        x += pole_ * shiftLanesUp<1>(x);
        x += poleSquared_ * shiftLanesUp<2>(x);
        x += carried_ * last_;
        last_ = spreadLane<3>(x);
        return x;
    }

    float state() const { return firstLane(last_); }

private:
    Float4 pole_, poleSquared_, carried_, last_;
};

}  // namespace virela

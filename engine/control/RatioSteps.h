#pragma once

#include <optional>

#include "engine/motion/LaneValueGlide.h"
#include "engine/motion/MotionSeq.h"
#include "engine/tuning/RatioPosition.h"
#include "voice/BlockInputs.h"

namespace virela {

// The last word on the FM ratio: the first lane's steps, then the ratio lock. Audio thread.
class RatioSteps {
public:
    struct Result {
        double ratio;
        bool stepped = false;   // the lane had its say
        bool absolute = false;  // and did so regardless of the ratio before

        // For the smoothing under the lock: the ratio moved to another allowed one, or is on its way between two.
        bool snappedElsewhere = false;
        bool tied = false;
    };

    // `amount` is the sum of the slots that lead the lane to the ratio; `degreeCount` is the number of picked degrees.
    Result apply(double ratio, double amount, const MotionSeq& motion, const TuningInputs& tuning, int degreeCount);

    void restartGlide() { valueGlide_.reset(); }

private:
    LaneValueGlide valueGlide_;
    double lastSnappedRatio_ = 0.0;
};

}  // namespace virela

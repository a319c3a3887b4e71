#pragma once

#include <algorithm>
#include <optional>

#include "dsp/Math.h"
#include "engine/motion/MotionLane.h"

namespace virela {

// When the morph ties or unties the step that is playing, its value would jump. This spreads the jump over the rest of
// the step.
class LaneValueGlide {
public:
    void reset() { last_.reset(); }

    float glideLaneValue(float value, const LaneReading& reading) {
        const bool sameStep = last_ && last_->step == reading.step && last_->phase <= reading.phase + kPhaseTolerance;
        if (!sameStep) {
            offset_ = 0.0f;
        } else if (last_->glides != reading.glides) {
            offset_ = output_ - value;
            switchProgress_ = reading.phase;
        }
        last_ = reading;
        const float remaining = clamp01((1.0f - reading.phase) / std::max(kPhaseTolerance, 1.0f - switchProgress_));
        return output_ = value + remaining * offset_;
    }

private:
    static constexpr float kPhaseTolerance = 0.0001f;

    std::optional<LaneReading> last_;
    float output_ = 0.0f;
    float offset_ = 0.0f;
    float switchProgress_ = 0.0f;
};

}  // namespace virela

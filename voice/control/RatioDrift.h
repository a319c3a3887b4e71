#pragma once

#include "voice/VoiceBlockContext.h"

namespace virela {

// Now and then leads a voice's FM ratio away to a neighbouring ratio of the tuning.
class RatioDrift {
public:
    // Advances by one block and gives the factor on the ratio.
    float advance(const VoiceBlockContext& context);

private:
    void seed(int voiceIndex);
    void pickTarget(const VoiceBlockContext& context, float ratio, float rangeOctaves);

    float rateHz_ = 0.0f;  // 0 until seeded
    float phase_ = 0.0f;
    float target_ = 1.0f;
    float multiplier_ = 1.0f;
    float coefficient_ = 0.0f;
};

}  // namespace virela

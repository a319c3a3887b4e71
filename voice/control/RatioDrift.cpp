/*
 * Moves a voice's slow phase on by one block and turns it into a gliding factor on the FM ratio.
 * When the phase wraps, a new target is drawn from the tuning. Until the first wrap the
 * coefficient is 0, so the factor stays 1.
 */
#include "voice/control/RatioDrift.h"

#include <cmath>
#include <cstdint>

namespace virela {

float RatioDrift::advance(const VoiceBlockContext& context) {
    const float amount = context.params.voiceParamValue(kParamDrift);
    if (amount <= 0.001f) return 1.0f;
    if (rateHz_ == 0.0f) seed(context.voiceIndex);

    const float ratio = context.params.voiceParamValue(kParamRatio);
    phase_ += rateHz_ * kBlockSize * context.rates.invSampleRate;
    if (phase_ >= 1.0f) {
        phase_ -= 1.0f;
        pickTarget(context, ratio, amount);
    }
    // The target is a ratio, so dividing by the current one keeps it in place while the knob
    // moves.
    multiplier_ += coefficient_ * (target_ / ratio - multiplier_);
    return multiplier_;
}

// Each voice gets its own pace and place, so that a chord's notes never move together.
void RatioDrift::seed(int voiceIndex) {
    const std::uint32_t bits = 12345u - static_cast<std::uint32_t>(voiceIndex) * 1640531535u;
    // At least 0.05 Hz, so 0 can mark an unseeded voice. Voice 0 gets about 0.205 Hz and starts at
    // phase 0.38.
    rateHz_ = static_cast<float>(bits % 1000) * 0.00045f + 0.05f;
    phase_ = static_cast<float>(bits % 997) / 997.0f;
}

// The further the move, the slower it goes.
void RatioDrift::pickTarget(const VoiceBlockContext& context, float ratio, float rangeOctaves) {
    const auto seed = static_cast<std::uint32_t>(context.voiceIndex);
    const double exactRatio = context.params.voiceParamRead(kParamRatio);
    target_ = static_cast<float>(context.inputs.tuning.ratios->pickRandomTuningRatio(seed, exactRatio, rangeOctaves));
    // From ratio 2 to a target of 3 the argument is 0.5 * 0.5 + 0.05 = 0.3.
    coefficient_ = context.rates.onePole(std::abs(target_ / ratio - 1.0f) * 0.5f + 0.05f);
}

}  // namespace virela

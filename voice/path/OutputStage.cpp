/*
 * Colours one block of a voice in place. A low-passed copy of the signal is taken first and what
 * saturation adds to that copy is summed onto the full signal, then the DC blocker and a high
 * shelf follow. The filter states carry over from block to block, so blocks must arrive in order.
 */
#include "voice/path/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/OnePole.h"

namespace virela {
namespace {

constexpr float kDrive = 1.3f;
constexpr float kAsymmetry = 0.12f;
constexpr float kSaturationShare = 0.5f;
constexpr float kDcCornerRadiansPerSecond = 31.4f;
constexpr float kShelfGain = 0.79432823f;  // -2 dB

// What saturation adds to a sample of the low band. Leaving the highs out keeps it from aliasing.
float distortionOf(float low) {
    const float driven = kDrive * low;
    // The squared term makes the halves unequal: 1 becomes 1.12 and -1 becomes -0.88. At the limit
    // of 3 the next line's curve reaches exactly 1 (3 * 36 / 108) with no slope left; past it the
    // curve would climb again.
    const float x = std::min(std::max(driven + kAsymmetry * driven * driven, -3.0f), 3.0f);
    const float saturated = x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
    return (saturated - driven) * (kSaturationShare / kDrive);
}

}  // namespace

void OutputStage::process(const VoiceRates& rates, Block64& signal) {
    Block64 low;
    lowBand(rates.outputLowPass, signal, low);
    for (int i = 0; i < kBlockSize; ++i) signal[i] += distortionOf(low[i]);
    dc_.process(signal, kDcCornerRadiansPerSecond, rates.sampleRate);
    shelve(rates.outputShelf, signal);
}

float OutputStage::ringing() const { return std::abs(band_) + std::abs(low_) + dc_.ringing(); }

// A Butterworth state-variable low-pass.
void OutputStage::lowBand(float g, const Block64& in, Block64& out) {
    const float h = 1.0f / ((g + std::numbers::sqrt2_v<float>)*g + 1.0f);
    float bandState = band_, lowState = low_;
    for (int i = 0; i < kBlockSize; ++i) {
        const float band = h * bandState + g * h * (in[i] - lowState);
        const float step = g * band;
        out[i] = lowState + step;
        lowState = out[i] + step;
        bandState = 2.0f * band - bandState;
    }
    band_ = bandState;
    low_ = lowState;
}

void OutputStage::shelve(float step, Block64& signal) {
    OnePoleLanes lowPass(1.0f - step, shelf_);
    // Low down the two terms sum to the input itself; high up the low-pass fades and 0.794 of it
    // remains.
    signal = mapBlock([&](Float4 x) { return x * kShelfGain + lowPass.next(x * step) * (1.0f - kShelfGain); }, signal);
    shelf_ = lowPass.state();
}

}  // namespace virela

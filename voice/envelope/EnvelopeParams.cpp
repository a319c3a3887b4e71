/*
 * Works out how often an envelope repeats and, for a synced repeat on a running transport, the
 * sample of this block at which it fires.
 */
#include "voice/envelope/EnvelopeParams.h"

#include <algorithm>
#include <cmath>

#include "dsp/Block64.h"
#include "voice/lfo/LfoRate.h"

namespace virela {
namespace {

constexpr double kMinRepeatSeconds = 0.02;
constexpr double kMaxRepeatSamples = 8388608.0;  // as far as a float counts in ones with a bit to spare

}  // namespace

void repeatPeriod(EnvelopeParams& params, double rate, bool synced, double bpm, double sampleRate,
                  std::int64_t songPosition) {
    params.repeatMode = RepeatMode::Off;
    params.repeatStart = -1;
    if (rate <= 0.0) return;

    rate = std::min(rate, 1.0);
    const double seconds = synced ? kLfoDivisionBeats[syncDivisionIndex(rate)] * 60.0 / (bpm > 0.0 ? bpm : 120.0)
                                  : 1.0 / freeLfoRateHz(rate);
    // The lower bound also keeps the period well above a block at usual sample rates, so one start
    // per block is enough.
    const double period = std::clamp(seconds * sampleRate, kMinRepeatSeconds * sampleRate, kMaxRepeatSamples);
    params.repeatSamples = static_cast<float>(period);
    params.repeatMode = synced && songPosition >= 0 ? RepeatMode::Aligned : RepeatMode::Free;
    if (params.repeatMode == RepeatMode::Free) return;

    const auto position = static_cast<double>(songPosition);
    // Gives the first boundary at or after the position. With a period of 300, position 1000 leads
    // to 1200, 200 samples away; position 1200 gives 0 and fires at once, thanks to the `- 1.0`.
    const double untilBoundary = std::ceil((std::floor((position - 1.0) / period) + 1.0) * period) - position;
    if (untilBoundary >= 0.0 && untilBoundary < kBlockSize) params.repeatStart = saturateCast<int>(untilBoundary);
}

}  // namespace virela

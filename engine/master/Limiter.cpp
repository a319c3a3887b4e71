/*
 * Delays both channels by `kLookahead` frames and scales them with one shared gain. Each block is
 * placed behind the kept end of the last; `findTargets` then estimates the peaks between samples
 * and writes one gain target per frame. `process` holds the lowest target across the lookahead,
 * lets the gain drop to it at once and recover slowly, and finally moves the three spans on
 * together so that their indexes stay aligned.
 */
#include "engine/master/Limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr int kPhases = 8;
constexpr int kTaps = Limiter::kLookahead;
constexpr float kReleaseSeconds = 0.05f;
constexpr float kOvershootMargin = 0.31f;  // of the share by which a peak between samples tops the samples

// Interpolates eight points between the two middle samples of a window, whose oldest sample comes first.
struct PeakSincTable {
    std::array<std::array<Float4, kPhases>, kTaps> weights;  // each in all four lanes
    float harmlessPeak;  // no window whose samples stay below this can ask for any limiting
};

// Sums the first 25 terms of the power series of the Bessel function I0; `term` is (x/2)^n / n!,
// and its square is what counts.
double besselI0(double x) {
    double sum = 0.0, term = 1.0;
    for (int k = 1; k <= 25; ++k) {
        sum += term * term;
        term *= x / 2.0 / k;
    }
    return sum;
}

double windowedSinc(int phase, int tap) {
    constexpr double kKaiserBeta = 4.0;
    constexpr int kLength = kPhases * kTaps;
    constexpr int kMiddle = kLength / 2;
    const int index = phase + kPhases * tap;
    // One tap is a step of pi. The points lie from 0.125 (phase 0) to about 0.89 (phase 7) of the
    // way between the two middle samples.
    const double t = (index - kMiddle + static_cast<double>(kPhases - phase) / kPhases) * std::numbers::pi / kPhases;
    const double x = 2.0 * index / (kLength - 1) - 1.0;
    return (std::abs(t) < 1e-9 ? 1.0 : std::sin(t) / t) * besselI0(kKaiserBeta * std::sqrt(std::max(1.0 - x * x, 0.0)));
}

PeakSincTable designPeakSincTable() {
    PeakSincTable table{};
    float largestGain = 0.0f;
    for (int phase = 0; phase < kPhases; ++phase) {
        double sum = 0.0;
        for (int tap = 0; tap < kTaps; ++tap) sum += windowedSinc(phase, tap);
        float gain = 0.0f;
        for (int tap = 0; tap < kTaps; ++tap) {
            // Dividing by the sum makes each phase's weights add up to 1, so a constant signal
            // keeps its level.
            const auto weight = static_cast<float>(windowedSinc(phase, tap) / sum);
            table.weights[kTaps - 1 - tap][phase] = Float4(weight);
            gain += std::abs(weight);
        }
        largestGain = std::max(largestGain, gain);
    }
    // `largestGain` bounds how far interpolation can top the samples, and the divisor applies the
    // same margin as `findTargets`. A gain of 2 would give 0.999 * 0.870964 / 2.62, about 0.332.
    table.harmlessPeak = 0.999f * Limiter::kCeiling / (largestGain * (1.0f + kOvershootMargin * (largestGain - 1.0f)));
    return table;
}

const PeakSincTable& peakSincTable() {
    static const PeakSincTable table = designPeakSincTable();
    return table;
}

struct Peaks {
    Float4 sampled = Float4(0.0f);
    Float4 interpolated = Float4(0.0f);
};

// Takes in four windows of one channel, each a sample later than the last.
void peakWindow(const float* window, const PeakSincTable& table, Peaks& peaks) {
    std::array<Float4, kPhases> sums;
    sums.fill(Float4(0.0f));
    for (int tap = 0; tap < kTaps; ++tap) {
        const Float4 samples = load(window + tap);
        peaks.sampled = maxOf(absOf(samples), peaks.sampled);
        for (int phase = 0; phase < kPhases; ++phase) sums[phase] += samples * table.weights[tap][phase];
    }
    for (const Float4 sum : sums) peaks.interpolated = maxOf(absOf(sum), peaks.interpolated);
}

template <std::size_t Size>
void moveOnOneBlock(std::array<float, Size>& span) {
    std::copy(span.begin() + kBlockSize, span.end(), span.begin());
}

}  // namespace

void Limiter::prepare(float sampleRate) {
    // Builds the table here, so that the first block does not have to.
    peakSincTable();
    releaseCoefficient_ = onePoleCoefficient(kReleaseSeconds, sampleRate);
    reset();
}

void Limiter::reset() {
    left_ = right_ = {};
    gainTargets_.fill(1.0f);
    wasLimiting_ = false;
    gain_ = 1.0f;
}

void Limiter::process(Block64& left, Block64& right) {
    std::ranges::copy(left, left_.begin() + kLookahead);
    std::ranges::copy(right, right_.begin() + kLookahead);
    const bool limiting = findTargets();

    Block64 lowest = Block64::filled(1.0f);
    // The exchange stands first so that the flag is updated on every block. The last block counts
    // too, because its targets still fill the first part of the span. A target at index n belongs
    // to a peak between samples n - 16 and n - 15, and the minimum brings the gain down 16 frames
    // before it.
    if (std::exchange(wasLimiting_, limiting) || limiting)
        for (int age = 1; age <= kLookahead; ++age)
            for (int i = 0; i < kBlockSize; ++i) lowest[i] = std::min(lowest[i], gainTargets_[i + age]);

    float gain = gain_;
    for (int i = 0; i < kBlockSize; ++i) {
        // From 1 towards 0.5 the gain is 0.5 at once; from 0.5 towards 1, a coefficient of 0.01
        // gives 0.505.
        gain = std::min(lowest[i], blend(gain, lowest[i], releaseCoefficient_));
        left[i] = gain * left_[i];
        right[i] = gain * right_[i];
    }
    gain_ = gain;
    for (Span* span : {&left_, &right_, &gainTargets_}) moveOnOneBlock(*span);
}

// False when the whole block is too quiet to need the detector.
bool Limiter::findTargets() {
    const PeakSincTable& table = peakSincTable();
    Float4 loudest(0.0f);
    // Covers the kept samples as well, since this block's windows reach back into them.
    for (std::size_t i = 0; i < left_.size(); i += kLanes)
        loudest = maxOf(absOf(load(&left_[i])), maxOf(absOf(load(&right_[i])), loudest));
    if (highestLane(loudest) < table.harmlessPeak) {
        // Overwrites the targets of the block before, which moving the span leaves in place here.
        std::fill(gainTargets_.begin() + kLookahead, gainTargets_.end(), 1.0f);
        return false;
    }

    for (int i = 0; i < kBlockSize; i += kLanes) {
        Peaks peaks;
        // Frame i's window ends with its own newest sample, at index i + 32. Both channels add to
        // the same peaks and so share a target.
        peakWindow(&left_[i + 1], table, peaks);
        peakWindow(&right_[i + 1], table, peaks);
        // Samples at 0.8 with a peak of 1.0 between them overshoot by 0.25; the level becomes
        // 1.0775 and the target about 0.808. The small floor avoids dividing by zero in silence.
        const Float4 overshoot = maxOf(peaks.interpolated / maxOf(peaks.sampled, Float4(1e-6f)) - 1.0f, Float4(0.0f));
        const Float4 level = peaks.interpolated * (1.0f + kOvershootMargin * overshoot);
        store(&gainTargets_[kLookahead + i], kCeiling / maxOf(level, Float4(kCeiling)));
    }
    return true;
}

}  // namespace virela

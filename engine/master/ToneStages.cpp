/*
 * Five stereo stages work in place on blocks and carry their filter state from one block to the
 * next, so blocks must come in order, after `prepare` has set the coefficients. Recursive filters
 * run sample by sample because each result feeds the next, while steps without memory run on
 * vectors. The equaliser and the noise stand still, state included, while their controls rest.
 */
#include "engine/master/ToneStages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kAtRest = 0.001f;

enum EqBand { kLowShelf, kBell, kHighShelf };
constexpr std::array kEqBandsHz{200.0f, 1000.0f, 6000.0f};
constexpr float kEqOctaves = 1.9931569f;  // 12 dB

constexpr float kNoiseToneHz = 8000.0f;
constexpr float kNoiseGain = 0.0005f;
constexpr float kMonoBassHz = 145.0f;

constexpr float kKneeStart = 0.9f;
constexpr float kKneeWidth = 1.0f - kKneeStart;
constexpr float kClipperLevelHz = 3000.0f;

// What lies over 0.9 is squeezed toward 1: an input of 1.0 gives 0.9 + 0.1 * tanh(1), about 0.976.
Float4 softKnee(Float4 x) {
    const Float4 over = absOf(x) - kKneeStart;
    const Float4 bent = xsimd::copysign(kKneeStart + kKneeWidth * fastTanh(over / kKneeWidth), x);
    return selectWhere(over > Float4(0.0f), bent, x);
}

// The sample's distance from its slower level is stretched by 1.2 before the bend and shrunk after
// it. The squared term ignores the sign, so past 0.9 it pulls positive peaks inward and pushes
// negative ones outward.
Float4 outputSoftClip(Float4 x, Float4 level) {
    constexpr float kEmphasis = 1.2f;
    constexpr float kTanhOfKnee = 0.7162979f;
    const Float4 driven = level + kEmphasis * (x - level);
    const Float4 bent = fastTanh(driven);
    const Float4 shaped = 1.9f * (kTanhOfKnee * kTanhOfKnee - bent * bent) + driven + 0.28f * (bent - driven);
    const Float4 clipped = (shaped - level) / kEmphasis + level;
    // The clipper fades in between 0.9 and 1.0: a sample at 0.95 takes half of each, one under 0.9
    // stays as it is.
    return blend(x, clipped, clampTo((absOf(x) - kKneeStart) / kKneeWidth, 0.0f, 1.0f));
}

}  // namespace

void ThreeBandEq::prepare(float sampleRate) {
    for (int band = 0; band < kBands; ++band)
        tangents_[band] = std::tan(kPi * std::clamp(kEqBandsHz[band] / sampleRate, 0.0001f, 0.49f));
}

void ThreeBandEq::process(const std::array<const Block64*, kBands>& amounts, Block64& left, Block64& right) {
    if (std::ranges::all_of(amounts, [](const Block64* amount) { return std::abs(amount->last()) <= kAtRest; })) return;
    for (int band = 0; band < kBands; ++band) {
        // The band is added to the dry signal, hence the minus 1: an amount of 1 gives 3.98 - 1 =
        // 2.98, and 0 gives 0.
        const Block64 boost = mapBlock([](Float4 x) { return fastExp2(x * kEqOctaves) - 1.0f; }, *amounts[band]);
        processBand(band, boost, states_[band][0], left);
        processBand(band, boost, states_[band][1], right);
    }
}

// A state-variable filter with a damping of 1, so low, middle and high add up to the input, and
// the middle passes its centre at full level, which lets the bell reach the whole boost.
void ThreeBandEq::processBand(int band, const Block64& boost, State& state, Block64& signal) const {
    const float g = tangents_[band];
    const float scale = 1.0f / (1.0f + g + g * g);
    for (int i = 0; i < kBlockSize; ++i) {
        const float middle = scale * (state.band + g * (signal[i] - state.low));
        const float low = state.low + g * middle;
        state = {2.0f * middle - state.band, 2.0f * low - state.low};
        signal[i] += boost[i] * (band == kLowShelf ? low : band == kBell ? middle : signal[i] - middle - low);
    }
}

void NoiseFloor::prepare(float sampleRate) {
    *this = {};
    feedback_ = std::exp(-kTwoPi * std::clamp(kNoiseToneHz / sampleRate, 0.001f, 0.49f));
}

void NoiseFloor::process(const Block64& level, Block64& left, Block64& right) {
    // A smoothed level is highest at one of the block's ends.
    if (std::max(level.first(), level.last()) <= kAtRest) return;
    constexpr std::uint32_t kBitsOfOne = 0x3F800000;
    Block64 noise;
    for (float& sample : noise) {
        seed_ = seed_ * 1664525u + 1013904223u;
        // The top 23 bits become the mantissa of a float from 1 to just under 2, which maps to -1
        // to just under 1.
        const float white = std::bit_cast<float>(seed_ >> 9 | kBitsOfOne) * 2.0f - 3.0f;
        sample = lowPassed_ = white * (1.0f - feedback_) + lowPassed_ * feedback_;
    }
    noise *= level;
    addScaled(left, noise, kNoiseGain);
    addScaled(right, noise, kNoiseGain);
}

void MonoBass::prepare(float sampleRate) {
    coefficient_ = 1.0f - std::exp(-kTwoPi * kMonoBassHz / sampleRate);
    reset();
}

// With a steady 1 on the left and 0 on the right, the half difference settles at 0.5 and moves
// across, leaving 0.5 on both; the channels' sum stays the same.
void MonoBass::process(Block64& left, Block64& right) {
    Block64 bass = mapBlock([](Float4 l, Float4 r) { return (l - r) * 0.5f; }, left, right);
    for (float& sample : bass) sample = sideBass_ = blend(sideBass_, sample, coefficient_);
    addScaled(left, bass, -1.0f);
    right += bass;
}

void HighPass20::prepare(double sampleRate) {
    constexpr std::array kTwiceQ{1.0823922, 2.61312592};
    const double angle = 2.0 * std::numbers::pi * 20.0 / sampleRate;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const double alpha = std::sin(angle) / kTwiceQ[i];
        const double a0 = 1.0 + alpha;
        // This also zeroes the section's delays, as the braces leave them at their defaults.
        sections_[i] = {(1.0 + std::cos(angle)) / 2.0 / a0, -2.0 * std::cos(angle) / a0, (1.0 - alpha) / a0};
    }
}

void HighPass20::reset() {
    for (Biquad& section : sections_) section.s1 = section.s2 = Frame(0.0);
}

void HighPass20::process(Block64& left, Block64& right) {
    auto sections = sections_;  // a local copy stays in registers
    for (int i = 0; i < kBlockSize; ++i) {
        Frame frame = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(&left[i]), _mm_load_ss(&right[i])));
        for (Biquad& s : sections) {
            // `in` serves all three input taps, since b1 is -2 b0 and b2 is b0. `s1` must read the
            // old `s2` before that is replaced.
            const Frame in = s.b0 * frame;
            frame = in + s.s1;
            s.s1 = s.s2 - (in + in) - s.a1 * frame;
            s.s2 = in - s.a2 * frame;
        }
        const Float4 rounded = _mm_cvtpd_ps(frame);
        left[i] = firstLane(rounded);
        right[i] = firstLane(spreadLane<1>(rounded));
    }
    sections_ = sections;
}

void OutputSaturator::prepare(float sampleRate) {
    levelCoefficient_ = std::clamp(kTwoPi * kClipperLevelHz / sampleRate, 0.0001f, 0.49f);
    reset();
}

bool OutputSaturator::process(Block64& left, Block64& right) {
    const bool hot = std::max(peakOf(left), peakOf(right)) > kKneeStart;
    if (hot) {
        left = mapBlock(softKnee, left);
        right = mapBlock(softKnee, right);
    }
    Block64 leftLevel, rightLevel;
    // The levels follow quiet blocks too, so the clipper finds them up to date when a hot one
    // comes.
    for (int i = 0; i < kBlockSize; ++i) {
        leftLevel[i] = levels_[0] = blend(levels_[0], left[i], levelCoefficient_);
        rightLevel[i] = levels_[1] = blend(levels_[1], right[i], levelCoefficient_);
    }
    if (hot) {
        left = mapBlock(outputSoftClip, left, leftLevel);
        right = mapBlock(outputSoftClip, right, rightLevel);
    }
    return hot;
}

}  // namespace virela

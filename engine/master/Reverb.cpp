#include "engine/master/Reverb.h"

#include <algorithm>
#include <cmath>

#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// Lengths are in samples at this rate.
constexpr float kDesignRate = 44100.0f;
constexpr std::array kLineLengths{709, 1049, 1399, 1823, 2269, 2713, 3181, 3671};
constexpr std::array kLineAllpassLengths{67, 89, 113, 149, 179, 211, 251, 293};
constexpr std::array kInputAllpassLengths{142, 107, 379, 277};
constexpr float kModDepth = 8.0f;

constexpr std::array kInputAllpassGains{0.5f, 0.5f, 0.45f, 0.45f};
constexpr float kLineAllpassGain = 0.4f;
constexpr std::array kModRatesHz{0.1f, 0.14f, 0.19f, 0.26f, 0.35f, 0.47f, 0.58f, 0.71f};
constexpr std::array kSecondTapRatios{0.37f, 0.43f, 0.31f, 0.47f, 0.33f, 0.41f, 0.39f, 0.29f};
constexpr float kSecondTapGain = 0.6f;
constexpr float kOutputGain = 0.1f;
constexpr float kMixGain = 0.35355338f;  // keeps the energy through the matrix

constexpr float kBandSplitHz = 250.0f;
constexpr float kFilterDesignRate = 48000.0f;  // of the damping and the DC blocker

Float4 hadamard4(Float4 x) {
    const Float4 pairs = Float4(_mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))) + x * Float4{1.0f, -1.0f, 1.0f, -1.0f};
    return Float4(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2))) + pairs * Float4{1.0f, 1.0f, -1.0f, -1.0f};
}

}  // namespace

void Reverb::setSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
    const float scale = sampleRate / kDesignRate;
    const auto scaled = [scale](int length, int longest) {
        return std::min(static_cast<int>(scale * static_cast<float>(length) + 0.5f), longest);
    };
    for (int k = 0; k < kLines; ++k) {
        lineLength_[k] = static_cast<float>(scaled(kLineLengths[k], lines_[k].kSize - 2));
        lineAllpassLength_[k] = scaled(kLineAllpassLengths[k], lineAllpass_[k].kSize - 1);
    }
    for (int k = 0; k < kInputAllpasses; ++k)
        inputAllpassLength_[k] = scaled(kInputAllpassLengths[k], inputAllpass_[k].kSize - 1);
    modDepth_ = kModDepth * scale;
    splitCoefficient_ = 1.0f - std::exp(-kTwoPi * kBandSplitHz / sampleRate);
    dcPole_ = std::pow(0.995f, kFilterDesignRate / sampleRate);
    updateDecay(decayFor_);
    reset();
}

void Reverb::reset() {
    time_ = 0;
    dcIn_ = dcOut_ = dampState_ = lowState_ = {};
    preDelay_.samples.fill(0.0f);
    for (auto& ring : inputAllpass_) ring.samples.fill(0.0f);
    for (int k = 0; k < kLines; ++k) {
        modPhase_[k] = static_cast<float>(k) / kLines;
        lineAllpass_[k].samples.fill(0.0f);
        lines_[k].samples.fill(0.0f);
    }
}

void Reverb::updateDecay(const ReverbSettings& settings) {
    decayFor_ = settings;
    const float decay = std::max(0.05f, settings.decaySeconds);
    for (int k = 0; k < kLines; ++k) {
        const float loopSeconds = (lineLength_[k] + static_cast<float>(lineAllpassLength_[k])) / sampleRate_;
        const auto gainFor = [loopSeconds](float seconds) {
            return 0.035f * loopSeconds + fastPow(10.0f, -3.0f * loopSeconds / seconds);
        };
        highGain_[k] = std::min(1.0f, gainFor(decay));
        lowGainChange_[k] = std::min(highGain_[k], gainFor(0.5f * decay)) - highGain_[k];
    }
    damping_ = 1.0f - fastPow(0.85f * clamp01(settings.tone), kFilterDesignRate / sampleRate_);
}

void Reverb::process(const Block64& input, const ReverbSettings& settings, Block64& left, Block64& right) {
    if (settings != decayFor_) updateDecay(settings);
    Block64 diffused = preDelay(input, settings.preDelayMs);
    diffuse(diffused);

    PerLine modSteps;
    for (int k = 0; k < kLines; ++k) modSteps[k] = kModRatesHz[k] / sampleRate_;

    for (int i = 0; i < kBlockSize; ++i) {
        PerLine mainDelays, secondDelays, main, second;
        for (int k = 0; k < kLines; k += kLanes) {
            const Float4 phase = load(&modPhase_[k]);
            const Float4 delay = load(&lineLength_[k]) + modDepth_ * sinPi(phase + phase);
            store(&mainDelays[k], delay);
            store(&secondDelays[k], delay * load(&kSecondTapRatios[k]));
            const Float4 next = phase + load(&modSteps[k]);
            store(&modPhase_[k], selectWhere(next >= Float4(1.0f), next - 1.0f, next));
        }
        readTaps(time_ + i, mainDelays, main);
        readTaps(time_ + i, secondDelays, second);

        // Even lines are heard on the left and echo on the right; odd lines the other way round.
        const Float4 mains = load(&main[0]) + load(&main[kLanes]);
        const Float4 seconds = (load(&second[0]) + load(&second[kLanes])) * kSecondTapGain;
        const Float4 sides = (mains + Float4(_mm_shuffle_ps(seconds, seconds, _MM_SHUFFLE(2, 3, 0, 1)))) * kOutputGain;
        left[i] = firstLane(sides + spreadLane<2>(sides));
        right[i] = firstLane(spreadLane<1>(sides) + spreadLane<3>(sides));

        feedBack(time_ + i, diffused[i], main);
    }
    time_ += kBlockSize;
}

Block64 Reverb::preDelay(const Block64& input, float milliseconds) {
    const float delay = std::clamp(milliseconds * 0.001f * sampleRate_, 0.0f, preDelay_.kSize - 1.0f);
    const auto whole = static_cast<std::uint32_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    Block64 out;
    for (int i = 0; i < kBlockSize; ++i) {
        const std::uint32_t now = time_ + i;
        preDelay_[now] = input[i];
        out[i] = blend<float>(preDelay_[now - whole], preDelay_[now - whole - 1], fraction);
    }
    return out;
}

void Reverb::diffuse(Block64& signal) {
    for (int k = 0; k < kInputAllpasses; ++k) {
        auto& ring = inputAllpass_[k];
        const float gain = kInputAllpassGains[k];
        const std::uint32_t start = time_, length = inputAllpassLength_[k];
        for (int i = 0; i < kBlockSize; ++i) {
            const float delayed = ring[start + i - length];
            const float stored = ring[start + i] = signal[i] + gain * delayed;
            signal[i] = delayed - gain * stored;
        }
    }
}

inline void Reverb::readTaps(std::uint32_t time, const PerLine& delays, PerLine& taps) const {
    for (int k = 0; k < kLines; k += kLanes) {
        const Float4 delay = load(&delays[k]);
        const Int4 whole = xsimd::to_int(delay);
        std::array<std::int32_t, kLanes> back;
        whole.store_unaligned(back.data());
        const auto gather = [&](std::uint32_t from) {
            return Float4{lines_[k][from - back[0]], lines_[k + 1][from - back[1]], lines_[k + 2][from - back[2]],
                          lines_[k + 3][from - back[3]]};
        };
        store(&taps[k], blend(gather(time), gather(time - 1), delay - xsimd::to_float(whole)));
    }
}

inline void Reverb::feedBack(std::uint32_t time, float input, const PerLine& taps) {
    const auto scatter = [time](auto& rings, int first, Float4 values) {
        rings[first][time] = firstLane(values);
        rings[first + 1][time] = firstLane(spreadLane<1>(values));
        rings[first + 2][time] = firstLane(spreadLane<2>(values));
        rings[first + 3][time] = firstLane(spreadLane<3>(values));
    };
    const auto returnOf = [&](int k) {
        const Float4 tap = load(&taps[k]);
        const Float4 centred = dcPole_ * load(&dcOut_[k]) + (tap - load(&dcIn_[k]));
        const Float4 damped = blend(load(&dampState_[k]), centred, Float4(damping_));
        const Float4 low = blend(load(&lowState_[k]), damped, Float4(splitCoefficient_));
        store(&dcIn_[k], tap);
        store(&dcOut_[k], centred);
        store(&dampState_[k], damped);
        store(&lowState_[k], low);

        const auto delayedAt = [&](int line) -> float { return lineAllpass_[line][time - lineAllpassLength_[line]]; };
        const Float4 delayed{delayedAt(k), delayedAt(k + 1), delayedAt(k + 2), delayedAt(k + 3)};
        const Float4 stored =
            load(&highGain_[k]) * damped + load(&lowGainChange_[k]) * low + kLineAllpassGain * delayed;
        scatter(lineAllpass_, k, stored);
        return delayed - kLineAllpassGain * stored;
    };
    const Float4 lower = hadamard4(returnOf(0)), upper = hadamard4(returnOf(kLanes));
    scatter(lines_, 0, (lower + upper + input) * kMixGain);
    scatter(lines_, kLanes, (lower - upper + input) * kMixGain);
}

}  // namespace virela

#include "engine/master/Reverb.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Saturate.h"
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

// Four samples at a time is sound, since even at the lowest sample rate no allpass is shorter than that.
template <typename Ring>
void allpass(Ring& ring, std::uint32_t time, int length, float gain, Block64& signal) {
    const float* const past = ring.read(time - length, kBlockSize);
    ring.write(time, [&](float* present) {
        for (int i = 0; i < kBlockSize; i += kLanes) {
            const Float4 delayed = load(past + i);
            const Float4 stored = load(&signal[i]) + gain * delayed;
            store(present + i, stored);
            store(&signal[i], delayed - gain * stored);
        }
    });
}

// Reads a block through a delay that moves evenly from `from` toward `to`, which is less than a sample away.
template <typename Ring>
void readTap(const Ring& ring, std::uint32_t time, float from, float to, Block64& out) {
    const int whole = static_cast<int>(std::min(from, to));
    const float* const oldest = ring.read(time - whole - 2, kBlockSize + 2);
    const float slope = (to - from) / kBlockSize;
    const Float4 firstFractions = (from - static_cast<float>(whole)) + slope * laneIndexes(0);

    Float4 fractions = firstFractions;
    for (int i = 0; i < kBlockSize; i += kLanes, fractions += slope * kLanes)
        store(&out[i], blend(load(oldest + i + 2), load(oldest + i + 1), fractions));
    if (static_cast<int>(std::max(from, to)) == whole) return;

    // Where the delay has passed the next whole sample, the line turns toward the sample before that.
    fractions = firstFractions;
    for (int i = 0; i < kBlockSize; i += kLanes, fractions += slope * kLanes) {
        const Float4 turn = load(oldest + i) - 2.0f * load(oldest + i + 1) + load(oldest + i + 2);
        store(&out[i], load(&out[i]) + maxOf(fractions - 1.0f, Float4(0.0f)) * turn);
    }
}

void transpose(std::array<Float4, kLanes>& rows) {
    __m128 a = rows[0], b = rows[1], c = rows[2], d = rows[3];
    _MM_TRANSPOSE4_PS(a, b, c, d);
    rows = {a, b, c, d};
}

template <typename Value, std::size_t Size>
void hadamard(std::array<Value, Size>& values) {
    for (std::size_t distance = 1; distance < Size; distance *= 2) {
        for (std::size_t k = 0; k < Size; ++k) {
            if (k & distance) continue;
            const Value difference = values[k] - values[k + distance];
            values[k] += values[k + distance];
            values[k + distance] = difference;
        }
    }
}

}  // namespace

void Reverb::setSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
    const float scale = sampleRate / kDesignRate;
    const auto scaled = [scale](int length, int longest) {
        return std::min(saturateCast<int>(scale * static_cast<float>(length) + 0.5f), longest);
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
    preDelay_.clear();
    for (auto& ring : inputAllpass_) ring.clear();
    for (int k = 0; k < kLines; ++k) {
        modPhase_[k] = static_cast<float>(k) / kLines;
        lineAllpass_[k].clear();
        lines_[k].clear();
    }
}

void Reverb::updateDecay(const ReverbSettings& settings) {
    decayFor_ = settings;
    const float decaySeconds = std::max(0.05f, settings.decaySeconds);
    for (int k = 0; k < kLines; ++k) {
        const float loopSeconds = (lineLength_[k] + static_cast<float>(lineAllpassLength_[k])) / sampleRate_;
        const auto gainFor = [loopSeconds](float seconds) {
            return 0.035f * loopSeconds + fastPow(10.0f, -3.0f * loopSeconds / seconds);
        };
        highGain_[k] = std::min(1.0f, gainFor(decaySeconds));
        lowGainChange_[k] = std::min(highGain_[k], gainFor(0.5f * decaySeconds)) - highGain_[k];
    }
    damping_ = 1.0f - fastPow(0.85f * clamp01(settings.tone), kFilterDesignRate / sampleRate_);
}

// Every line is longer than a block, so as a rule a whole block is read from the lines before any of it is fed back.
void Reverb::process(const Block64& input, const ReverbSettings& settings, Block64& left, Block64& right) {
    if (settings != decayFor_) updateDecay(settings);
    Block64 diffused = preDelay(input, settings.preDelayMs);
    for (int k = 0; k < kInputAllpasses; ++k)
        allpass(inputAllpass_[k], time_, inputAllpassLength_[k], kInputAllpassGains[k], diffused);

    const PerLine from = modulatedDelays();
    advanceModulation();
    const PerLine to = modulatedDelays();

    // Even lines are heard on the left and echo on the right; odd lines the other way round.
    const bool bySample = aTapWrapsIntoTheBlock(from, to);
    if (bySample)
        circulateBySample(diffused, from, to);
    else
        for (int k = 0; k < kLines; ++k) readTap(lines_[k], time_, from[k], to[k], taps_[k]);
    const Block64 even = sumOfEverySecond(0), odd = sumOfEverySecond(1);
    if (!bySample) feedBack(diffused);
    for (int k = 0; k < kLines; ++k)
        readTap(lines_[k], time_, from[k] * kSecondTapRatios[k], to[k] * kSecondTapRatios[k], taps_[k]);

    const auto side = [](Float4 heard, Float4 echo) { return (heard + kSecondTapGain * echo) * kOutputGain; };
    left = mapBlock(side, even, sumOfEverySecond(1));
    right = mapBlock(side, odd, sumOfEverySecond(0));
    time_ += kBlockSize;
}

Block64 Reverb::preDelay(const Block64& input, float milliseconds) {
    constexpr float kLongest = decltype(preDelay_)::kSize - 1;
    const float delay = std::clamp(milliseconds * 0.001f * sampleRate_, 0.0f, kLongest);
    // A short delay reads from this very block, and the longest ones from what this block overwrites.
    const bool readsThisBlock = delay < kBlockSize;
    if (readsThisBlock) preDelay_.write(time_, input);
    Block64 out;
    readTap(preDelay_, time_, delay, delay, out);
    if (!readsThisBlock) preDelay_.write(time_, input);
    return out;
}

// Sample by sample, because the rounding of these tiny steps sets the rates that the reverb really wobbles at.
void Reverb::advanceModulation() {
    for (int k = 0; k < kLines; k += kLanes) {
        const Float4 step = load(&kModRatesHz[k]) / sampleRate_;
        Float4 phase = load(&modPhase_[k]);
        for (int i = 0; i < kBlockSize; ++i) {
            phase += step;
            phase -= xsimd::select(phase >= Float4(1.0f), Float4(1.0f), Float4(0.0f));
        }
        store(&modPhase_[k], phase);
    }
}

Reverb::PerLine Reverb::modulatedDelays() const {
    PerLine delays;
    for (int k = 0; k < kLines; k += kLanes)
        store(&delays[k], load(&lineLength_[k]) + modDepth_ * sinPi(2.0f * load(&modPhase_[k])));
    return delays;
}

Block64 Reverb::sumOfEverySecond(int first) const {
    return mapBlock([](Float4 a, Float4 b, Float4 c, Float4 d) { return a + b + c + d; }, taps_[first],
                    taps_[first + 2], taps_[first + 4], taps_[first + 6]);
}

void Reverb::feedBack(const Block64& input) {
    for (int k = 0; k < kLines; k += kLanes) decay(k);
    for (int k = 0; k < kLines; ++k) allpass(lineAllpass_[k], time_, lineAllpassLength_[k], kLineAllpassGain, taps_[k]);
    for (int i = 0; i < kBlockSize; i += kLanes) {
        std::array<Float4, kLines> returns;
        for (int k = 0; k < kLines; ++k) returns[k] = load(&taps_[k][i]);
        returns[0] += load(&input[i]);  // the matrix hands the first line's share to all alike
        hadamard(returns);
        for (int k = 0; k < kLines; ++k) store(&taps_[k][i], returns[k] * kMixGain);
    }
    for (int k = 0; k < kLines; ++k) lines_[k].write(time_, taps_[k]);
}

// The filters depend on their last sample, so here a vector holds one moment of four lines.
void Reverb::decay(int first) {
    Float4 dcIn = load(&dcIn_[first]), dcOut = load(&dcOut_[first]);
    Float4 damped = load(&dampState_[first]), low = load(&lowState_[first]);
    const Float4 highGain = load(&highGain_[first]), lowGainChange = load(&lowGainChange_[first]);
    const Float4 dcPole(dcPole_), damping(damping_), split(splitCoefficient_);

    for (int i = 0; i < kBlockSize; i += kLanes) {
        std::array<Float4, kLanes> square;
        for (int k = 0; k < kLanes; ++k) square[k] = load(&taps_[first + k][i]);
        transpose(square);
        for (Float4& moment : square) {
            dcOut = dcPole * dcOut + (moment - std::exchange(dcIn, moment));
            damped = blend(damped, dcOut, damping);
            low = blend(low, damped, split);
            moment = highGain * damped + lowGainChange * low;
        }
        transpose(square);
        for (int k = 0; k < kLanes; ++k) store(&taps_[first + k][i], square[k]);
    }
    store(&dcIn_[first], dcIn);
    store(&dcOut_[first], dcOut);
    store(&dampState_[first], damped);
    store(&lowState_[first], low);
}

// Above 196 kHz the longest lines fill their rings, and a tap that swings past the end comes round to the newest
// samples.
bool Reverb::aTapWrapsIntoTheBlock(const PerLine& from, const PerLine& to) const {
    constexpr float kRingSize = decltype(lines_)::value_type::kSize;
    if (lineLength_.back() + modDepth_ < kRingSize - 1.0f) return false;
    for (int k = 0; k < kLines; ++k) {
        const auto [shortest, longest] = std::minmax(from[k], to[k]);
        if (longest >= kRingSize - 1.0f && shortest < kRingSize + kBlockSize) return true;
    }
    return false;
}

// Reads the main taps and feeds them back, for a block that hears itself.
void Reverb::circulateBySample(const Block64& input, const PerLine& from, const PerLine& to) {
    for (int i = 0; i < kBlockSize; ++i) {
        const std::uint32_t time = time_ + i;
        PerLine returns;
        for (int k = 0; k < kLines; ++k) {
            const float delay = blend(from[k], to[k], static_cast<float>(i) / kBlockSize);
            const int whole = static_cast<int>(delay);
            taps_[k][i] = blend(lines_[k].sample(time - whole), lines_[k].sample(time - whole - 1),
                                delay - static_cast<float>(whole));
            returns[k] = returnOfLine(k, time, taps_[k][i]);
        }
        returns[0] += input[i];
        hadamard(returns);
        for (int k = 0; k < kLines; ++k) lines_[k].writeSample(time, returns[k] * kMixGain);
    }
}

float Reverb::returnOfLine(int line, std::uint32_t time, float tap) {
    dcOut_[line] = dcPole_ * dcOut_[line] + (tap - std::exchange(dcIn_[line], tap));
    dampState_[line] = blend(dampState_[line], dcOut_[line], damping_);
    lowState_[line] = blend(lowState_[line], dampState_[line], splitCoefficient_);
    const float delayed = lineAllpass_[line].sample(time - lineAllpassLength_[line]);
    const float stored =
        highGain_[line] * dampState_[line] + lowGainChange_[line] * lowState_[line] + kLineAllpassGain * delayed;
    lineAllpass_[line].writeSample(time, stored);
    return delayed - kLineAllpassGain * stored;
}

}  // namespace virela

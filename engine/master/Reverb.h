#pragma once

#include <array>
#include <cstdint>

#include "dsp/Block64.h"
#include "engine/master/DelayRing.h"

namespace virela {

struct ReverbSettings {
    float preDelayMs = 0.0f;
    float decaySeconds = 0.0f;
    float tone = 0.0f;  // 0..1; higher is darker

    bool operator==(const ReverbSettings&) const = default;
};

// The room: a pre-delay and four diffusing allpasses feed a network of eight slowly modulated delay lines, each damped
// and with its own decay above and below 250 Hz, which a Hadamard matrix mixes back into one another. Audio thread.
class Reverb {
public:
    // Also resets.
    void setSampleRate(float sampleRate);
    void reset();

    // Overwrites the two outputs with the wet signal.
    void process(const Block64& input, const ReverbSettings& settings, Block64& left, Block64& right);

private:
    static constexpr int kLines = 8;
    static constexpr int kInputAllpasses = 4;
    using PerLine = std::array<float, kLines>;

    void updateDecay(const ReverbSettings& settings);
    Block64 preDelay(const Block64& input, float milliseconds);
    void advanceModulation();
    PerLine modulatedDelays() const;
    Block64 sumOfEverySecond(int firstLine) const;
    void feedBack(const Block64& input);
    void decay(int firstLine);
    bool aTapWrapsIntoTheBlock(const PerLine& from, const PerLine& to) const;
    void circulateBySample(const Block64& input, const PerLine& from, const PerLine& to);
    float returnOfLine(int line, std::uint32_t time, float tap);

    float sampleRate_ = 44100.0f;
    std::uint32_t time_ = 0;

    PerLine lineLength_{};
    std::array<int, kLines> lineAllpassLength_{};
    std::array<int, kInputAllpasses> inputAllpassLength_{};
    float modDepth_ = 0.0f;  // samples
    float splitCoefficient_ = 0.0f;
    float dcPole_ = 0.0f;

    ReverbSettings decayFor_;  // what the three below stand for
    PerLine highGain_{}, lowGainChange_{};
    float damping_ = 1.0f;

    PerLine modPhase_{}, dcIn_{}, dcOut_{}, dampState_{}, lowState_{};
    std::array<Block64, kLines> taps_;  // scratch: each line's block on its way round
    DelayRing<32768> preDelay_;
    std::array<DelayRing<2048>, kInputAllpasses> inputAllpass_;
    std::array<DelayRing<2048>, kLines> lineAllpass_;
    std::array<DelayRing<16384>, kLines> lines_;
};

}  // namespace virela

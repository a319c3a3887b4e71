#pragma once

#include <array>
#include <cstdint>

#include "dsp/Block64.h"
#include "dsp/Float4.h"

// The small stages of the master chain. Audio thread.
namespace virela {

// A low shelf, a bell and a high shelf of up to 12 dB each.
class ThreeBandEq {
public:
    static constexpr int kBands = 3;

    void prepare(float sampleRate);
    void reset() { states_ = {}; }

    // The amounts are -1..1. While they all rest at 0 nothing is touched.
    void process(const std::array<const Block64*, kBands>& amounts, Block64& left, Block64& right);

private:
    struct State {
        float band = 0.0f, low = 0.0f;
    };

    void processBand(int band, const Block64& boost, State& state, Block64& signal) const;

    std::array<float, kBands> tangents_{};
    std::array<std::array<State, 2>, kBands> states_{};
};

// The faint hiss of an analog output.
class NoiseFloor {
public:
    void prepare(float sampleRate);
    void process(const Block64& level, Block64& left, Block64& right);

private:
    std::uint32_t seed_ = 0;
    float feedback_ = 0.0f;
    float lowPassed_ = 0.0f;
};

// Takes the bass out of the difference between the channels.
class MonoBass {
public:
    void prepare(float sampleRate);
    void reset() { sideBass_ = 0.0f; }
    void process(Block64& left, Block64& right);

private:
    float coefficient_ = 0.0f;
    float sideBass_ = 0.0f;
};

// A fourth-order Butterworth high-pass at 20 Hz. So low a corner needs double precision.
class HighPass20 {
public:
    void prepare(double sampleRate);
    void reset();
    void process(Block64& left, Block64& right);

private:
    using Frame = xsimd::batch<double, xsimd::sse2>;  // left and right

    struct Biquad {
        double b0 = 0.0, a1 = 0.0, a2 = 0.0;  // b1 is -2 b0, and b2 is b0
        Frame s1 = Frame(0.0), s2 = Frame(0.0);
    };

    std::array<Biquad, 2> sections_;
};

// Rounds off whatever tops 0.9, first with a symmetric knee and then with a lopsided, slew-dependent clipper.
class OutputSaturator {
public:
    void prepare(float sampleRate);
    void reset() { levels_ = {}; }

    // True when the block went over the threshold.
    bool process(Block64& left, Block64& right);

private:
    float levelCoefficient_ = 0.0f;
    std::array<float, 2> levels_{};
};

}  // namespace virela

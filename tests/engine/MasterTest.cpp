/*
 * Measures the master section, both its single stages and the whole chain, by feeding it synthetic
 * signals and comparing the output with figures worked out by hand or with a reference model. A
 * signal is a function of the frame number; run cuts it into blocks, has a stage process them in
 * place and joins the results. Chain wraps the complete chain with neutral settings and counts the
 * blocks that it reports as bad. The reverb is held against PlainReverb, a slow sample-by-sample
 * model of the same network.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/master/MasterChain.h"
#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

constexpr double kRate = 48000.0;
constexpr double kTau = 2.0 * std::numbers::pi;

using Source = std::function<double(int frame)>;

// The phase follows from the frame number alone, so the tone runs on smoothly from block to block.
Source sine(double hz, double amplitude, double phase = 0.0) {
    return [=](int n) { return amplitude * std::sin(kTau * hz * n / kRate + phase); };
}

double impulse(int n) { return n == 0 ? 1.0 : 0.0; }

// The sources get the frame number counted from the start of the run, not of the block: sample 5
// of block 2 is frame 133. The process callable must write its output over its input.
template <typename Process>
Stereo run(int blocks, const Source& left, const Source& right, Process process) {
    Stereo out;
    for (int block = 0; block < blocks; ++block) {
        Block64 l, r;
        for (int i = 0; i < kBlockSize; ++i) {
            l[i] = static_cast<float>(left(block * kBlockSize + i));
            r[i] = static_cast<float>(right(block * kBlockSize + i));
        }
        process(l, r);
        out.left.insert(out.left.end(), l.begin(), l.end());
        out.right.insert(out.right.end(), r.begin(), r.end());
    }
    return out;
}

// Leaves out the first half, in which filters and gains are still settling.
Samples secondHalf(const std::vector<float>& signal) { return Samples(signal).last(signal.size() / 2); }

// Starts from the default parameters with unity gain and neither effects nor noise, then lets the
// caller's values override that. The chain keeps its state between calls of play, while the
// sources start again at frame 0.
struct Chain {
    explicit Chain(ParamList params = {}) {
        applied[kParamGain] = 1;
        applied[kParamMix] = applied[kParamNoise] = 0;
        for (const auto& [index, value] : params) applied[index] = value;
        chain->prepare(kRate, applied);
    }

    Stereo play(int blocks, const Source& left, const Source& right) {
        const Block64 spread = Block64::filled(static_cast<float>(applied[kParamSpread]));
        // A false result from process marks a bad block, so faults grows by one for each.
        return run(blocks, left, right,
                   [&](Block64& l, Block64& r) { faults += !chain->process(l, r, applied, spread); });
    }

    ParamValues applied = paramDefaults;
    std::unique_ptr<MasterChain> chain = std::make_unique<MasterChain>();
    int faults = 0;
};

// The reverb's network written out plainly, over whole histories rather than rings and vectors.
class PlainReverb {
public:
    // The poles are raised to 48000 / rate so that they decay equally fast in seconds at every
    // rate. With a tone of 0.6 the damping is 1 - 0.51 = 0.49 at 48 kHz and 1 - 0.51^0.5 = 0.29 at
    // 96 kHz.
    PlainReverb(double rate, double decay, double tone)
        : rate_(rate),
          decay_(decay),
          damping_(1.0 - std::pow(0.85 * tone, kRate / rate)),
          dcPole_(std::pow(0.995, kRate / rate)) {}

    // Runs one frame: the input is diffused, all eight lines are read and filtered, and only then
    // is anything written back. Writing a line inside the first loop would let later lines hear
    // returns of a different frame.
    std::array<double, 2> step(double input) {
        for (int k = 0; k < 4; ++k)
            input = allpass(diffusers_[k], input, scaled(kDiffusers[k], 2047), k < 2 ? 0.5 : 0.45);
        std::array<double, 2> out{};
        std::array<double, 8> returns{};
        for (int k = 0; k < 8; ++k) {
            Line& line = lines_[k];
            const int length = scaled(kLengths[k], kRing - 2), allpassLength = scaled(kAllpasses[k], 2047);
            const double phase = phases_[k];
            phases_[k] = std::fmod(phases_[k] + static_cast<float>(kRates[k]) / static_cast<float>(rate_), 1.0f);
            // The sine sways the delay by 8 samples at 44.1 kHz, or 8.7 at 48 kHz. At the highest
            // rates this can carry a capped line past its ring, which past then wraps.
            const double delay = length + 8.0 * rate_ / 44100.0 * std::sin(kTau * phase);
            const double tap = past(line.history, delay);
            // Even lines go to the left and odd ones to the right, and a fainter, earlier tap of
            // each goes to the other side.
            out[k % 2] += 0.1 * tap;
            out[1 - k % 2] += 0.06 * past(line.history, delay * kSecondTaps[k]);

            // Removes DC: exchange hands back the previous tap while storing the new one, so the
            // line adds the difference between the two to a slowly decaying sum.
            line.centred = dcPole_ * line.centred + tap - std::exchange(line.lastTap, tap);
            line.damped += (line.centred - line.damped) * damping_;
            // Splits off what lies below about 250 Hz, so that it can decay in half the time.
            line.low += (line.damped - line.low) * (1.0 - std::exp(-kTau * 250.0 / rate_));
            const double loop = (length + allpassLength) / rate_;
            // The power term loses 60 dB in the given number of seconds. At 48 kHz the first line
            // loops in (772 + 73) / 48000 = 0.0176 s, so with a decay of 1.5 s its gain is 0.922 +
            // 0.0006.
            const auto gain = [&](double seconds) { return 0.035 * loop + std::pow(10.0, -3.0 * loop / seconds); };
            const double decayed = gain(decay_) * (line.damped - line.low) + gain(decay_ / 2.0) * line.low;
            returns[k] = allpass(line.allpass, decayed, allpassLength, 0.4);
        }
        for (unsigned k = 0; k < 8; ++k) {
            double sum = input;
            // The signs form a Hadamard matrix: j counts negatively when k and j share an odd
            // number of set bits. For k = 3, j = 1 gives minus and j = 3 gives plus. Dividing by
            // the root of 8 keeps the energy of the returns unchanged.
            for (unsigned j = 0; j < 8; ++j) sum += std::popcount(k & j) % 2 ? -returns[j] : returns[j];
            lines_[k].history.push_back(sum / std::sqrt(8.0));
        }
        return out;
    }

private:
    using History = std::vector<double>;
    static constexpr int kRing = 16384;
    static constexpr std::array kLengths{709, 1049, 1399, 1823, 2269, 2713, 3181, 3671};
    static constexpr std::array kAllpasses{67, 89, 113, 149, 179, 211, 251, 293};
    static constexpr std::array kDiffusers{142, 107, 379, 277};
    static constexpr std::array kRates{0.1, 0.14, 0.19, 0.26, 0.35, 0.47, 0.58, 0.71};
    static constexpr std::array kSecondTaps{0.37, 0.43, 0.31, 0.47, 0.33, 0.41, 0.39, 0.29};

    // Converts a length given for 44.1 kHz, rounding to the nearest sample: 709 becomes 772 at 48
    // kHz. The cap applies at high rates, where 3671 would be 127862 at 1.536 MHz and is held to
    // 16382.
    int scaled(int length, int longest) const {
        return std::min(static_cast<int>(length * rate_ / 44100.0 + 0.5), longest);
    }

    // What lies further back than a line's ring comes round to the newest samples.
    static double past(const History& history, double delay) {
        const auto at = [&](std::size_t back) {
            if (back > kRing) back -= kRing;
            return back <= history.size() ? history[history.size() - back] : 0.0;
        };
        const auto whole = static_cast<std::size_t>(delay);
        return std::lerp(at(whole), at(whole + 1), delay - static_cast<double>(whole));
    }

    // The delayed value has to be read before the push, which would otherwise shorten the delay by
    // one sample.
    static double allpass(History& history, double input, int length, double gain) {
        const double delayed = past(history, length);
        history.push_back(input + gain * delayed);
        return delayed - gain * history.back();
    }

    struct Line {
        History history, allpass;
        double lastTap = 0.0, centred = 0.0, damped = 0.0, low = 0.0;
    };

    double rate_, decay_, damping_, dcPole_;
    std::array<History, 4> diffusers_;
    std::array<Line, 8> lines_;
    // In single precision, whose rounding is part of their rates.
    std::array<float, 8> phases_{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
};

TEST(Reverb, IsTheEightLineNetworkAtEveryRate) {
    constexpr int kBlocks = 1200;  // every ring wraps
    // The pre-delay asks for frames before the start, which must be silent.
    const Source burst = [](int n) { return n >= 0 && n % 16000 < 2000 ? sine(180, 0.5)(n) + sine(900, 0.5)(n) : 0.0; };
    // A long line's delay is coarser in single precision, so the highest rates agree less closely.
    for (const auto& [rate, preDelayMs, limitDb] : {std::tuple{8000, 0, -70.0},
                                                    {48000, 10, -70.0},
                                                    {192000, 10, -68.0},
                                                    {384000, 100, -50.0},
                                                    {768000, 0, -50.0},
                                                    {1536000, 100, -50.0}}) {
        SCOPED_TRACE(rate);
        const auto reverb = std::make_unique<Reverb>();
        reverb->setSampleRate(static_cast<float>(rate));
        const ReverbSettings settings{.preDelayMs = static_cast<float>(preDelayMs), .decaySeconds = 1.5f, .tone = 0.6f};
        // The input is handed over as a copy because the outputs overwrite l and r.
        const Stereo wet =
            run(kBlocks, burst, burst, [&](Block64& l, Block64& r) { reverb->process(Block64(l), settings, l, r); });

        PlainReverb plain(rate, 1.5, 0.6);
        Stereo expected;
        for (int n = 0; n < kBlocks * kBlockSize; ++n) {
            // The pre-delay is capped too: 100 ms at 384 kHz would be 38400 frames and becomes
            // 32767.
            const auto [left, right] = plain.step(burst(n - std::min(preDelayMs * rate / 1000, 32767)));
            expected.left.push_back(static_cast<float>(left));
            expected.right.push_back(static_cast<float>(right));
        }
        // Guards the comparison against passing on near silence.
        ASSERT_GT(rms(expected.left), 0.005);
        EXPECT_LT(differenceDb(wet.left, expected.left), limitDb);
        EXPECT_LT(differenceDb(wet.right, expected.right), limitDb);
    }
}

TEST(Chorus, EchoesTheMiddleAtItsThreeDelays) {
    Chorus chorus;
    chorus.prepare(kRate);
    const Block64 spread = Block64::filled(0.5f);
    const Stereo out = run(12, impulse, impulse, [&](Block64& l, Block64& r) { chorus.process(spread, l, r); });
    const auto echoAround = [](const std::vector<float>& signal, int milliseconds) {
        double sum = 0.0;
        // An echo may be spread over several samples, so its strength is their sum within 30
        // samples of the nominal delay, for instance 258 to 317 for 6 ms.
        for (int n = milliseconds * 48 - 30; n < milliseconds * 48 + 30; ++n) sum += signal[n];
        return sum;
    };
    // The middle echo reaches both sides at 0.25 / sqrt(2) = 0.1768, and the outer ones reach one
    // side each.
    for (const auto& [ms, left, right] : {std::tuple{6, 0.25, 0.0}, {9, 0.1768, 0.1768}, {12, 0.0, 0.25}}) {
        EXPECT_NEAR(echoAround(out.left, ms), left, 0.003) << ms;
        EXPECT_NEAR(echoAround(out.right, ms), right, 0.003) << ms;
    }
}

Stereo limited(const Source& left, const Source& right) {
    Limiter limiter;
    limiter.prepare(kRate);
    return run(100, left, right, [&](Block64& l, Block64& r) { limiter.process(l, r); });
}

TEST(Limiter, DelaysByItsLookaheadAndLeavesQuietSignalsAlone) {
    for (const double amplitude : {0.1, 0.7}) {
        const Source tone = sine(997, amplitude);
        const Stereo out = limited(tone, tone);
        // The match is exact, so below the ceiling the gain has to be precisely 1.
        for (int n = 0; n < 1000; ++n) ASSERT_EQ(out.left[n + 32], static_cast<float>(tone(n)));
    }
}

TEST(Limiter, HoldsPeaksAtAndBetweenSamplesWithOneGain) {
    // The impulse at frame 60 comes out 32 frames later, at 92.
    EXPECT_NEAR(limited([](int n) { return impulse(n - 60); }, sine(0, 0)).left[92], 0.888, 0.002);

    const Stereo loud = limited(sine(1000, 0.5), sine(1000, 1.5));
    EXPECT_NEAR(peak(secondHalf(loud.right)), Limiter::kCeiling, 0.005);
    // A gain of its own for each channel would bring the two peaks closer together; the shared one
    // keeps 0.5 / 1.5.
    EXPECT_NEAR(peak(loud.left) / peak(loud.right), 1.0 / 3.0, 1e-5);

    // Every sample of this tone lies 3 dB under its crest.
    const Source hidden = sine(kRate / 4, 1.0, kTau / 8);
    // The margin comes to 1 + 0.31 * 0.414 = 1.128, so the tone is expected at about 0.886 of the
    // ceiling, although its samples reach only 0.707 of its crest.
    const double margin = 1.0 + 0.31 * (std::numbers::sqrt2 - 1.0);
    EXPECT_NEAR(amplitudeAt(secondHalf(limited(hidden, hidden).left), kRate / 4, kRate), Limiter::kCeiling / margin,
                0.01);
}

TEST(MasterChain, ShapesTheResponseAsItsFiltersShould) {
    struct Case {
        int param;
        double value, hz, rightSign, decibels;
    };
    // The low cut is of fourth order: 3 dB down at 20 Hz and 10 * log10(1 + 2^8) = 24.1 dB at 10
    // Hz. A sign of -1 feeds opposite channels, which lose level in the bass. Half a turn of an
    // equaliser knob is about 6 dB and a full one 12 dB.
    for (const Case& c : {Case{kParamGain, 0.5, 1000, 1, -6.02},
                          {kParamGain, 1, 20, 1, -3.01},
                          {kParamGain, 1, 10, 1, -24.1},
                          {kParamGain, 1, 145, -1, -3.1},
                          {kParamEqLo, 0.5, 50, 1, 6.1},
                          {kParamEqMid, -1, 1000, 1, -12},
                          {kParamEqHi, 0.5, 22000, 1, 6}}) {
        const Stereo out = Chain({{c.param, c.value}}).play(1500, sine(c.hz, 0.1), sine(c.hz, 0.1 * c.rightSign));
        EXPECT_NEAR(decibels(amplitudeAt(secondHalf(out.left), c.hz, kRate) / 0.1), c.decibels, 0.2) << c.hz;
    }
}

TEST(MasterChain, KeepsTheDrySignalUpToHalfTheMixAndAddsHissOnlyWhenAsked) {
    // Sample 32 is where the dry impulse leaves the limiter, before any of the wet signal arrives.
    const auto firstSample = [](double mix) { return Chain({{kParamMix, mix}}).play(1, impulse, impulse).left[32]; };
    EXPECT_NEAR(firstSample(0.5), firstSample(0.0), 1e-6);
    EXPECT_EQ(firstSample(1.0), 0.0f);

    EXPECT_EQ(peak(Chain({{kParamNoise, 0.001}}).play(100, sine(0, 0), sine(0, 0)).left), 0.0);
    EXPECT_NEAR(peak(Chain({{kParamNoise, 1}}).play(100, sine(0, 0), sine(0, 0)).left), 0.00047, 0.00004);
}

TEST(MasterChain, RoundsOffOversLopsidedly) {
    // Each case is the steady input and the level it settles at: 0.8 passes unchanged, while large
    // inputs stop closer to zero above it than below.
    for (const auto& [in, out] : {std::pair{0.8, 0.8}, {50.0, 0.838}, {-50.0, -1.050}}) {
        OutputSaturator saturator;
        saturator.prepare(kRate);
        const Source steady = [in](int) { return in; };
        EXPECT_NEAR(run(4, steady, steady, [&](Block64& l, Block64& r) { saturator.process(l, r); }).right.back(), out,
                    0.001);
    }
}

TEST(MasterChain, ABlockThatIsNotFiniteIsSilencedAndLeavesNothingBehind) {
    Chain chain({{kParamMix, 0.5}, {kParamSpread, 1}, {kParamEqLo, 0.5}});
    // Frame 120 falls into the second of the three blocks, so exactly one fault is expected.
    const Source poisoned = [](int n) { return n == 120 ? NAN : 0.5; };
    EXPECT_TRUE(allFinite(chain.play(3, poisoned, poisoned).left));
    EXPECT_EQ(chain.faults, 1);
    // The zero is exact: neither the bad block nor the 0.5 fed in after it may still sound from a
    // filter, the limiter or the reverb.
    EXPECT_EQ(peak(chain.play(100, sine(0, 0), sine(0, 0)).left), 0.0);

    EXPECT_GT(rms(chain.play(100, sine(500, 3), sine(500, 3)).left), 0.3);
    EXPECT_EQ(chain.faults, 1);
    EXPECT_TRUE(chain.chain->meters().hot);
    EXPECT_GT(chain.chain->meters().rms[1], 0.3f);
}

}  // namespace
}  // namespace virela::test

/*
 * Renders the analog oscillator without the rest of the module and compares its harmonics with
 * those of ideal waveforms. Some references are summed numerically over a cycle, others are
 * textbook Fourier or Bessel values. Harmonic numbers count in multiples of the note's frequency
 * and may be fractions, which is how suboctaves, the second oscillator and sidebands are found. A
 * rig keeps its state between renders, so a later render goes on where the last one stopped.
 */
#include <gtest/gtest.h>

#include <complex>

#include "tests/osc/OscRig.h"

namespace virela::test {
namespace {

using std::numbers::pi;

// The amplitude of a harmonic of an ideal waveform, given over one cycle.
double idealHarmonic(double (*wave)(double), int n) {
    // A Fourier sum over one cycle. The wave is read between grid points, which keeps the reads
    // off jumps such as the one at 0.5. That half step only turns the phase, which the absolute
    // value drops. The factor 2 / kPoints makes a sine of amplitude 1 come out as 1.
    constexpr int kPoints = 20000;
    std::complex<double> sum;
    for (int i = 0; i < kPoints; ++i)
        sum += wave((i + 0.5) / kPoints) * std::polar(2.0 / kPoints, kTau * n * i / kPoints);
    return std::abs(sum);
}

// Starts at -1, reaches 1 at half a cycle and returns. The remainder lets a synced wave run past
// its first cycle.
double triangle(double x) { return 1.0 - std::abs(4.0 * std::fmod(x, 1.0) - 2.0); }
double saw(double x) { return 2.0 * std::fmod(x, 1.0) - 1.0; }

struct WaveCase {
    const char* name;
    float shape, syncRatio;
    // Takes the position in the note's cycle, so a synced wave starts over at each new cycle
    // wherever it has got to.
    double (*ideal)(double);
    double tolerance;  // the pulse width drifts
    double aliasDb;    // at 2.6 kHz, below 16 kHz
};

// Shape runs from triangle at 0 through saw at 1/3 and square at 2/3 to a narrow pulse at 1. Thus
// 0.5 is half saw and half square.
const WaveCase kWaves[] = {
    {"triangle", 0.0f, 1.0f, triangle, 1e-3, -80},
    {"saw", 1.0f / 3.0f, 1.0f, saw, 1e-3, -55},
    {"saw and square", 0.5f, 1.0f, [](double x) { return 0.5 * saw(x) + (x < 0.5 ? -0.5 : 0.5); }, 0.03, -55},
    {"pulse", 1.0f, 1.0f, [](double x) { return x < 0.1 ? -1.0 : 1.0; }, 0.05, -48},
    {"synced saw", 1.0f / 3.0f, 2.5f, [](double x) { return saw(2.5 * x); }, 1e-3, -45},
    {"synced triangle", 0.0f, 1.7f, [](double x) { return triangle(1.7 * x); }, 1e-3, -55},
};

TEST(AnalogOsc, WaveformsHaveTheirIdealHarmonics) {
    for (const WaveCase& wave : kWaves) {
        OscRig rig{.type = OscType::Analog, .hz = 110.0f, .ratio = wave.syncRatio, .shape = wave.shape};
        const auto signal = rig.render();
        for (int n = 1; n <= 7; ++n)
            EXPECT_NEAR(rig.harmonic(signal, n), idealHarmonic(wave.ideal, n), wave.tolerance) << wave.name << " " << n;
    }
}

// Between two waveforms the wave must not lose the fundamental that both play, nor leave the octave above louder.
TEST(AnalogOsc, TheWaveBlendsWithoutLosingItsFundamental) {
    // The Fourier amplitudes for waves between -1 and 1: about 0.81, 0.64 and 1.27.
    const double triangleHarmonic = 8.0 / (pi * pi), sawHarmonic = 2.0 / pi, squareHarmonic = 4.0 / pi;
    struct Run {
        const char* name;
        float from;
        double fromHarmonic, toHarmonic;
        bool inStep;  // the two fundamentals add; otherwise they lie a quarter of a cycle apart
    };
    for (const Run& run : {Run{"triangle to saw", 0.0f, triangleHarmonic, sawHarmonic, false},
                           Run{"saw to square", 1.0f / 3.0f, sawHarmonic, squareHarmonic, true}}) {
        for (int step = 0; step <= 12; ++step) {
            const double share = step / 12.0;
            OscRig rig{.type = OscType::Analog, .hz = 110.0f, .shape = run.from + static_cast<float>(share) / 3.0f};
            const auto signal = rig.render(128);
            const double fundamental = rig.harmonic(signal, 1);
            const double line = (1.0 - share) * run.fromHarmonic + share * run.toHarmonic;
            // In step, amplitudes add along a line: halfway from saw to square is 0.955. A quarter
            // cycle apart they add as a right angle: an even blend of triangle and saw has 0.515,
            // which is 1.8 dB below the saw alone and so within the limit of 3 dB.
            if (run.inStep)
                EXPECT_NEAR(decibels(fundamental / line), 0.0, 0.3) << run.name << " " << share;
            else
                EXPECT_GT(decibels(fundamental / std::min(run.fromHarmonic, run.toHarmonic)), -3.0)
                    << run.name << " " << share;
            EXPECT_LT(rig.harmonic(signal, 2), fundamental) << run.name << " " << share;
        }
    }
}

TEST(AnalogOsc, EdgesAreBandLimited) {
    for (const WaveCase& wave : kWaves) {
        OscRig rig{.type = OscType::Analog, .hz = 2637.0f, .ratio = wave.syncRatio, .shape = wave.shape};
        const auto signal = rig.render(64);
        // A silent oscillator would have no aliases either.
        EXPECT_GT(rms(signal), 0.2) << wave.name;
        EXPECT_LT(decibels(Spectrum(signal, kRate).strongestBetweenHarmonics(rig.hz, 16000.0)), wave.aliasDb)
            << wave.name;
    }
}

TEST(AnalogOsc, EdgesThatFallExactlyOnASampleLeaveNoSpike) {
    // At 48 kHz a cycle is exactly 64 samples, so every edge meets the sample grid at the same
    // place.
    OscRig rig{.type = OscType::Analog, .hz = 750.0f, .shape = 1.0f / 3.0f};
    const auto signal = rig.render();
    EXPECT_NEAR(rig.harmonic(signal, 8), 2.0 / (8.0 * pi), 2e-3);
    // The ideal saw peaks at 1, and the rest is room for the ripple of a band-limited edge.
    EXPECT_LT(peak(signal), 1.2);
}

TEST(AnalogOsc, FeedbackAddsASubOctaveEvenAfterATypeChange) {
    for (const auto& [feedback, fraction] : {std::pair{0.5f, 0.5}, {-0.5f, 0.25}}) {
        OscRig rig{.type = OscType::Analog, .feedback = feedback};
        // Gets the oscillator running first, so that the clearing meets a state in use.
        rig.render(1);
        rig.state.clearForTypeChange();
        // The added partial lies one octave down for positive feedback and two for negative. Its
        // amplitude is half the fundamental of a square, 0.637.
        EXPECT_NEAR(rig.harmonic(rig.render(), fraction), 0.5 * 4.0 / pi, 1e-3);
    }
}

TEST(AnalogOsc, FullSpreadPlaysSevenEqualOscillatorsAcrossTheDetune) {
    OscRig rig{.type = OscType::Analog, .hz = 1000.0f, .fmIndex = 0.2f, .analog = {.detuneCents = 150.0f}};
    const Spectrum spectrum(rig.render(256), kRate);
    for (int step = -3; step <= 3; ++step) {
        // Seven voices from -150 to 150 cents are 50 cents apart, at least 26 Hz here, so windows
        // of 10 Hz to each side do not overlap. Each voice has 1 / sqrt(7) of the full amplitude,
        // 0.306, which keeps the summed power that of one.
        const double hz = 1000.0 * std::exp2(step * 50.0 / 1200.0);
        EXPECT_NEAR(cents(spectrum.peakHz(hz - 10.0, hz + 10.0), hz), 0.0, 2.0) << step;
        EXPECT_NEAR(spectrum.peakAmplitude(hz - 10.0, hz + 10.0), 8.0 / (pi * pi) / std::sqrt(7.0), 0.03) << step;
    }
}

TEST(AnalogOsc, SecondOscillatorMixesRingsAndModulates) {
    const double fundamental = 8.0 / (pi * pi);
    // The requested ratio of 1.7 is nearest to 1.5 in this set, and there the partial is looked
    // for. The rig holds a pointer to the set, which must outlive it.
    const RatioLockSet lock{.ratios = {1.0, 1.5, 2.0}, .count = 3};
    OscRig mixed{.type = OscType::Analog, .analog = {.mix = {.level = 0.5f}, .osc2Ratio = 1.7f, .ratioLock = &lock}};
    EXPECT_NEAR(mixed.harmonic(mixed.render(), 1.5), 0.5 * fundamental, 1e-3);

    OscRig ring{.type = OscType::Analog, .analog = {.mix = {.ring = 1.0f}, .osc2Ratio = 4.3f}};
    const auto rung = ring.render();
    // A product of two sines leaves only their difference and sum, 4.3 - 1 and 4.3 + 1, each with
    // half the product of the amplitudes: 0.329.
    for (const double sideband : {3.3, 5.3})
        EXPECT_NEAR(ring.harmonic(rung, sideband), fundamental * fundamental / 2, 2e-3);
    EXPECT_LT(ring.harmonic(rung, 1), 1e-3);

    OscRig fm{.type = OscType::Analog, .analog = {.mix = {.crossFm = 1.0f}, .osc2Ratio = 4.3f}};
    // The upper sideband lies at 1 + 4.3. The modulation index is the frequency swing over the
    // modulator's frequency, 0.811 / 4.3 = 0.189, and its first Bessel value of 0.094 scales the
    // fundamental to 0.076.
    EXPECT_NEAR(fm.harmonic(fm.render(), 5.3), fundamental * std::cyl_bessel_j(1.0, fundamental / 4.3), 5e-3);
}

TEST(AnalogOsc, ARandomStartComesWithThePastOfItsNewPhase) {
    OscRig rig{.type = OscType::Analog};
    rig.startFromSilence(21);
    const OscBlock first = rig.renderBlock();
    ASSERT_EQ(first.restartSample, 21);
    const auto later = rig.render(2);  // the wave repeats after 128 samples
    // The samples before the restart were never played, but the same stretch of wave comes round
    // 128 samples later. The first block used up 64 of those, which leaves an offset of 64.
    for (int k = 0; k < kReprimeLength; ++k)
        ASSERT_NEAR(first.reprimeSamples[k], later[64 + 21 - kReprimeLength + k], 1e-4);
    for (int i = 0; i < kBlockSize; ++i) ASSERT_NEAR(rig.block.output[i], triangle(rig.block.phase[i]), 0.02);
}

}  // namespace
}  // namespace virela::test

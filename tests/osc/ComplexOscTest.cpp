/*
 * Renders the complex oscillator alone and checks its Sine, Warp and Carrier shapes against slow
 * models and closed formulas. The models work sample by sample in double precision, and a
 * difference in decibels says how closely the oscillator follows them. At 48 kHz a note of 375 Hz
 * repeats every 128 samples, or two blocks, which several tests use to compare a stretch of sound
 * with its repeat. Block outputs such as phase, rate choice and modulator signal are checked along
 * with the audio.
 */
#include <gtest/gtest.h>

#include "tests/osc/OscRig.h"
#include "tests/support/ReferenceFir.h"

namespace virela::test {
namespace {

// Phase modulation with feedback, one step at a time.
std::vector<float> modelOf(const OscRig& rig, int steps, double depth, std::size_t length) {
    ReferenceFir first(15), second(15);
    double last = 0.0, beforeLast = 0.0, halved = 0.0, quartered = 0.0;
    std::vector<float> signal;
    // Counting from 1 puts the first step one phase increment past the start.
    for (int n = 1; signal.size() < length; ++n) {
        const double cycles = n * double{rig.hz} / kRate / steps;
        const double mean = (last + beforeLast) / 2.0;
        // Positive feedback returns the mean of the last two values, negative feedback a squared
        // form of it at twice the rate. With feedback -0.6 and a mean of 0.5 that is 0.16 * -0.6 *
        // -0.5 = 0.048 cycles.
        const double fedBack = 0.16 * rig.feedback * (rig.feedback >= 0.0f ? mean : 2.0 * mean * mean - 1.0);
        beforeLast = last;
        last = exactSine(cycles + depth * exactSine(0.75 + cycles * rig.ratio) + fedBack);
        // The filters remember their input, so the first must see every step and the second every
        // other one. With four steps a sample, the two halvings lead back to the output rate. With
        // one step the unfiltered value is used.
        halved = first(last);
        if (n % 2 == 0) quartered = second(halved);
        if (n % steps == 0) signal.push_back(static_cast<float>(steps == 1 ? last : quartered));
    }
    return signal;
}

void setHarmonicPartials(CarrierPartials& partials, int count, float shape) {
    // The sum of the squared amplitudes, hence twice the exponent used below. Dividing by its root
    // gives the set a total energy of 1 for any count. A shape of 0.6 makes the amplitudes fall as
    // 1 / n.
    double energy = 0.0;
    for (int n = 1; n <= count; ++n) energy += std::pow(n, -5.0 * (1.0 - shape));
    for (int k = 0; k < count; ++k) {
        partials.ratio[k] = k + 1.0f;
        partials.logRatio[k] = std::log(k + 1.0f);
        partials.startPhase[k] = std::fmod(0.37f * k, 1.0f);
        partials.amplitude[k] = std::pow(k + 1.0, -2.5 * (1.0 - shape)) / std::sqrt(energy);
    }
    // Equal old and new amplitudes leave nothing to fade between.
    partials.previousAmplitude = partials.amplitude;
    partials.count = count;
    partials.builtShape = shape;
}

TEST(ComplexOsc, SineHasItsPitchAndItsThirdHarmonic) {
    for (const float hz : {27.5f, 440.0f, 1760.0f}) {
        OscRig rig{.hz = hz};
        const auto signal = rig.render(1024);
        EXPECT_NEAR(cents(Spectrum(signal, kRate).peakHz(), hz), 0.0, 0.5);
        // The oscillator's sine is a close approximation with a small third harmonic. The two
        // amplitudes, 0.9877 and 0.0123, add up to 1.
        EXPECT_NEAR(rig.harmonic(signal, 1), 80.0 / 81.0, 1e-3) << hz;
        EXPECT_NEAR(rig.harmonic(signal, 3), 1.0 / 81.0, 1e-4) << hz;
        EXPECT_LT(rig.harmonic(signal, 2), 1e-4) << hz;
    }
}

TEST(ComplexOsc, FollowsThePhaseModulationFormula) {
    struct Case {
        float hz, ratio, index, feedback;
        int steps;
        double depth;
    };
    // The depth is the index after limiting, in cycles. At 750 Hz and ratio 6 the carrier is at
    // 1/64 of the sample rate and the modulator at 6/64, so (0.45 - 1/64) / (6/64) - 1 = 3.63
    // radians, or 0.578 cycles in place of 1. At 1500 Hz and ratio 12 the modulator is at 0.375 of
    // the rate, and 0.2 fades to 0.075.
    const Case cases[] = {
        {375, 2, 0.15f, 0, 1, 0.15},
        {375, 1.5f, 0.1f, 0.4f, 1, 0.1},
        {375, 1, 0.05f, -0.6f, 1, 0.05},
        {1500, 3, 0.2f, 0.3f, 4, 0.2},
        {750, 6, 1, 0, 1, ((0.45 - 1.0 / 64) / (6.0 / 64) - 1) / kTau},    // the wide-index limit
        {1500, 4, 1, 0, 4, ((0.65 - 1.0 / 32) / (4.0 / 32) - 1) / kTau},   // with more room when oversampled
        {750, 15, 1, 0, 4, ((0.65 - 1.0 / 64) / (15.0 / 64) - 1) / kTau},  // which a fast modulator calls for
        {1500, 10, 1, 0, 4, 0.2},                                          // never below the parameter's range
        {1500, 12, 0.2f, 0, 4, 0.2 * (0.4 - 0.375) * 15},                  // the modulator fades near the top
        {1500, 16, 0.2f, 0, 4, 0},
    };
    for (const Case& c : cases) {
        OscRig rig{.hz = c.hz, .ratio = c.ratio, .fmIndex = c.index, .feedback = c.feedback};
        const auto signal = rig.render(8);
        EXPECT_LT(differenceDb(signal, modelOf(rig, c.steps, c.depth, signal.size())), -80.0) << c.hz << " " << c.ratio;
    }
}

TEST(ComplexOsc, OversamplingIsChosenPerNoteWithHysteresis) {
    OscRig rig;
    for (const auto& [hz, oversampled] :
         {std::pair{1000.0f, false}, {1001.0f, true}, {950.0f, true}, {940.0f, false}}) {
        rig.hz = hz;
        // The choice is made where a note starts. The order of the pitches matters: 950 Hz stays
        // oversampled only because the note before it was.
        rig.timing.noteStart = 0;
        EXPECT_NE(rig.renderBlock().singleRate, oversampled) << hz;
    }
    // No note starts in this block, so the single rate chosen at 940 Hz stays even at a pitch that
    // would call for more.
    rig.hz = 3000.0f;
    EXPECT_TRUE(rig.renderBlock().singleRate);
}

TEST(ComplexOsc, PhaseOutputLinesUpWithTheSoundOnEveryPath) {
    for (const auto& [hz, mode] :
         {std::pair{375.0f, ShapeMode::Sine}, {1100, ShapeMode::Sine}, {375, ShapeMode::Carrier}}) {
        OscRig rig{.hz = hz, .fmIndex = mode == ShapeMode::Carrier ? 0.2f : 0.0f, .shapeMode = mode};
        // A single partial of amplitude 1 makes the Carrier shape a sine as well, so one
        // comparison serves all paths.
        setHarmonicPartials(rig.partials, 1, 0.0f);
        rig.render(2);
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_NEAR(rig.block.output[i], exactSine(rig.block.phase[i]), 0.05) << hz;
    }
}

TEST(ComplexOsc, ARandomStartComesWithThePastOfItsNewPhase) {
    for (const int sample : {0, 13, 50}) {
        OscRig rig{.ratio = 2.0f, .fmIndex = 0.1f};
        rig.render(1);
        // Copied before the restart, so it shows where the phase would have gone without one.
        OscRig undisturbed = rig;
        rig.startFromSilence(sample);
        const OscBlock first = rig.renderBlock();
        ASSERT_EQ(first.restartSample, sample);
        EXPECT_GT(std::abs(first.phase.last() - undisturbed.renderBlock().phase.last()), 0.01f);

        // The wave repeats after 128 samples. Before the block the modulator is only estimated.
        const auto later = rig.render(2);
        for (int k = 0; k < kReprimeLength; ++k)
            ASSERT_NEAR(first.reprimeSamples[k], later[64 + sample - kReprimeLength + k], sample < 32 ? 0.1 : 1e-4);
    }
}

TEST(ComplexOsc, WarpPassesThroughBothHarmonicFamilies) {
    // Harmonics fall as 1 / n squared at shape 1/3 and as 1 / n at shape 2/3. The third is then
    // 19.1 dB or 9.5 dB below the first.
    for (const int power : {2, 1}) {
        OscRig rig{.hz = 100.0f, .shape = (3 - power) / 3.0f, .shapeMode = ShapeMode::Warp};
        const auto signal = rig.render();
        EXPECT_NEAR(rms(signal), std::sqrt(0.5), 0.005);
        for (const int n : {3, 5, 21})
            EXPECT_NEAR(decibels(rig.harmonic(signal, n) / rig.harmonic(signal, 1)), -power * decibels(n), 0.05) << n;
        EXPECT_LT(rig.harmonic(signal, 2), 1e-4);
    }

    OscRig skewed{.shape = 1.0f, .shapeMode = ShapeMode::Warp};
    const auto signal = skewed.render(2);
    for (int i = 0; i < 127; ++i) {
        // The first sample is already one step into the cycle. The skew squeezes the first half of
        // the sine into 6 % of the cycle: x = 0.03 reads phase 0.25, and x = 0.53 reads 0.75.
        const double x = (i + 1) / 128.0;
        ASSERT_NEAR(signal[i], exactSine(x < 0.06 ? x * 0.5 / 0.06 : (x - 0.06) * 0.5 / 0.94 + 0.5), 1e-4);
    }
}

TEST(ComplexOsc, WarpDoesNotAliasOnHighNotes) {
    for (const float hz : {987.8f, 3520.0f}) {
        OscRig rig{.hz = hz, .shape = 2.0f / 3.0f, .shapeMode = ShapeMode::Warp};
        const auto signal = rig.render();
        // Makes sure that the harmonics are still there and were not removed together with the
        // aliases.
        EXPECT_GT(rig.harmonic(signal, 3), 0.15) << hz;
        EXPECT_LT(decibels(Spectrum(signal, kRate).strongestBetweenHarmonics(hz)), -80.0) << hz;
    }
}

TEST(ComplexOsc, CarrierKeepsItsLevelUnderTiltAndBandLimit) {
    for (const bool tilted : {false, true}) {
        OscRig rig{.hz = 1000.0f, .shape = 0.8f, .shapeMode = ShapeMode::Carrier, .shapeModulated = tilted};
        setHarmonicPartials(rig.partials, 48, 0.6f);
        const auto signal = rig.render();
        // The partials are built for shape 0.6, a slope of -2.5 * 0.4 = -1. A modulated shape
        // tilts them to the 0.8 that is set, -2.5 * 0.2 = -0.5. Otherwise they stay as built.
        const double slope = tilted ? -0.5 : -1.0;
        double audibleEnergy = 0.0;
        // Of the 48 partials only 21 are heard at 1 kHz, and the level is made up over those, so
        // the expected amplitudes are scaled by their energy alone.
        for (int n = 1; n <= 21; ++n) audibleEnergy += std::pow(n, 2.0 * slope);
        for (const int n : {1, 2, 7, 21})
            EXPECT_NEAR(rig.harmonic(signal, n), std::pow(n, slope) / std::sqrt(audibleEnergy), 2e-4) << n;
        EXPECT_LT(rig.harmonic(signal, 22), 1e-4);
        EXPECT_LT(decibels(Spectrum(signal, kRate).strongestBetweenHarmonics(rig.hz)), -85.0);

        // Even the first partial is now above the band limit, so the output must be exactly zero.
        rig.hz = 22000.0f;
        EXPECT_EQ(peak(rig.render(1)), 0.0);
        EXPECT_EQ(peak(rig.block.fundamentalGain.samples), 0.0);
    }
}

TEST(ComplexOsc, ModulationAndFeedbackTurnAllCarrierPartialsAlike) {
    OscRig rig{.ratio = 2.0f, .fmIndex = 0.15f, .feedback = 0.3f, .shapeMode = ShapeMode::Carrier};
    setHarmonicPartials(rig.partials, 5, 0.6f);
    // Two zeros stand for the silence before the start, as feedback needs two past values. They
    // are cut off again before the comparison.
    std::vector<float> expected(2);
    for (int n = 1; n <= 4 * kBlockSize; ++n) {
        // This one offset turns every partial by the same angle, whatever its number. It is not
        // multiplied by the partial's ratio, as it would be if the whole waveform were shifted in
        // time.
        const double offset = 0.15 * exactSine(0.75 + n / 64.0) + 0.16 * 0.3 * (expected[n] + expected[n - 1]) / 2.0;
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) {
            const double start = rig.partials.startPhase[k];
            const double angle =
                std::atan2(exactSine(start + 0.25), exactSine(start + 0.5)) + kTau * (k + 1) * n / 128.0;
            sum += rig.partials.amplitude[k] *
                   (exactSine(offset + 0.25) * std::cos(angle) + exactSine(offset + 0.5) * std::sin(angle));
        }
        expected.push_back(static_cast<float>(sum));
    }
    EXPECT_LT(differenceDb(rig.render(4), Samples(expected).subspan(2)), -90.0);
}

TEST(ComplexOsc, ShapeSwitchesTakeFourBlocksAndDoNotClick) {
    for (const ShapeMode mode : {ShapeMode::Warp, ShapeMode::Carrier}) {
        OscRig rig{.hz = 130.0f, .shape = 1.0f / 3.0f};
        setHarmonicPartials(rig.partials, 4, 0.0f);
        auto signal = rig.render(3);
        rig.shapeMode = mode;
        // Four blocks are 256 samples. They are joined to the earlier ones so that the step into
        // the switch is checked too. A full sine at 130 Hz moves by at most 0.017 a sample, below
        // the limit of 0.03.
        const auto during = rig.render(4, [](OscBlock& block) { EXPECT_FALSE(block.plainSine); });
        signal.insert(signal.end(), during.begin(), during.end());
        EXPECT_LT(largestStep(signal), 0.03);
        // Halfway through, the change to Carrier passes through silence, while the change to Warp
        // keeps sounding.
        EXPECT_EQ(during[128] == 0.0f, mode == ShapeMode::Carrier);
        EXPECT_FALSE(rig.state.complex.shapeSwitch.running());
        EXPECT_EQ(rig.block.shapeMode, mode);
    }
}

TEST(ComplexOsc, ModulatorSignalFadesWithItsOwnPitchAndTheCarriers) {
    struct Case {
        float hz, ratio, level;
    };
    // A modulator at 500 * 8 = 4000 Hz is down to half. In the last two cases it is low, at 1080
    // and 1250 Hz, so the fade there comes from the carrier's pitch.
    for (const Case& c : {Case{375, 1, 1}, {500, 8, 0.5f}, {4320, 0.25f, 0.5f}, {5000, 0.25f, 0}}) {
        OscRig rig{.hz = c.hz, .ratio = c.ratio, .modulatorRouted = true};
        // The callback puts the modulator signal in place of the output, so the render collects
        // that instead of the sound.
        EXPECT_NEAR(peak(rig.render(8, [](OscBlock& block) { block.output = block.modulatorSignal; })), c.level, 0.01);
    }
}

}  // namespace
}  // namespace virela::test

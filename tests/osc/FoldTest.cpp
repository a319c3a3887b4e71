/*
 * Checks renderWavefolder and FoldBank against formulas worked out in double precision. FoldRig
 * sends an OscRig's blocks through one of the two and keeps its state between calls, so successive
 * renders continue one note. FolderModel recomputes the wavefolder sample by sample, and
 * exactCurve supplies the transfer curve for it and for the scale fold. Copying a rig copies the
 * oscillator's state, which lets a test play the same note twice, once for the expected signal and
 * once for the real one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <deque>
#include <utility>

#include "osc/FoldBank.h"
#include "osc/FoldSpectrum.h"
#include "osc/Wavefolder.h"
#include "tests/osc/OscRig.h"
#include "tests/support/ReferenceFir.h"

namespace virela::test {
namespace {

using std::numbers::pi;

// An input of 1 reaches the angle fold · π/2, so fold 1 stops at the sine's crest and fold 4 runs
// through a whole turn.
struct FoldSettings {
    float fold = 1.0f, bias = 0.0f, character = 0.0f;
};

// A steady oscillator through either fold model.
struct FoldRig {
    FoldSettings settings;
    OscRig osc;
    const ModulatorAmounts* modulator = nullptr;
    WavefolderState folder;
    FoldBank bank;
    PitchSet pitches;
    bool bankUsed = false;

    std::vector<float> render(int blocks, auto stage) {
        const Block64 fold = Block64::filled(settings.fold), bias = Block64::filled(settings.bias),
                      character = Block64::filled(settings.character), hz = Block64::filled(osc.hz);
        const FoldInputs in{fold, bias, character, hz, 1.0f, modulator};
        return osc.render(blocks, [&](OscBlock& block) { stage(in, block); });
    }

    std::vector<float> renderFolder(int blocks) {
        return render(blocks, [&](const FoldInputs& in, OscBlock& block) {
            renderWavefolder(folder, in, block, FoldPlace::BeforeFilters, block.output);
        });
    }

    std::vector<float> renderScale(int blocks) {
        return render(blocks, [&](const FoldInputs& in, OscBlock& block) {
            bank.renderScaleFold(in, block, pitches, !std::exchange(bankUsed, true), block.output);
        });
    }
};

// Character crosses from the sine to serge over its lower half and on to lockhart over its upper
// half, so 0.25 mixes the first two evenly. The sine comes from the caller, as FolderModel may
// replace it by a mean over the step.
double exactCurve(double angle, double drive, double sine, double character) {
    const double serge = std::sin(std::tanh(angle / (2.0 * drive)) * 2.0 * drive) * 0.936748;
    if (character < 0.5) return std::lerp(sine, serge, 2.0 * character);
    // One minus an approximation of the Lambert W function of (1 - height) · e. The exact W is 1
    // at height 0 and the approximation 0.981, so the 0.019 left over is subtracted below to let
    // the curve pass through zero.
    const auto diode = [](double height) {
        const double e = std::log((1.0 - height) * std::numbers::e + 1.0);
        return 1.0 - (1.0 - std::log(e + 1.0) / (e + 2.0)) * e;
    };
    const double triangle = std::asin(std::sin(angle)) * 2.0 / pi;
    const double lockhart = std::copysign((diode(std::abs(triangle)) - diode(0.0)) * 1.612524, triangle);
    return std::lerp(serge, lockhart, 2.0 * character - 1.0);
}

// The wavefolder, one sample at a time and with the library's functions.
struct FolderModel {
    ReferenceOversampler outer{31, false}, inner{15, true};
    std::deque<double> dry = std::deque<double>(18);
    double previous = 0.0;

    double operator()(double x, double fundamental, FoldSettings s, double wetness, double hz) {
        // Dividing by the fold makes the bias shift the angle by bias · π/2 at every fold from 1
        // up.
        const double drive = s.fold * pi / 2.0, bias = s.bias / std::max(1.0f, s.fold);
        const auto fold = [&](double step) {
            const double a = (step + bias) * drive, a0 = (std::exchange(previous, step) + bias) * drive;
            // The mean of the sine between the last angle and this one, from its integral. Nearly
            // equal angles would leave a quotient of rounding errors, so the sine itself stands
            // in. Steps must arrive in time order, since `previous` holds the last one.
            const double mean = std::abs(a - a0) < 1e-7 ? std::sin(a) : (std::cos(a0) - std::cos(a)) / (a - a0);
            // The sine alone up to 538.58 Hz, the mean alone from 587.33 Hz, and about half of
            // each at 563 Hz.
            const double sine = std::lerp(std::sin(a), mean, std::clamp((hz - 538.58) / 48.75, 0.0, 1.0));
            return exactCurve(a, drive, sine, s.character);
        };
        const double folded = outer(x, [&](double u) { return inner(u, fold); });
        dry.push_back(x);
        const double delayed = dry.front();
        dry.pop_front();
        return std::lerp(delayed, 0.3 * fundamental + 0.9539392 * folded, wetness);
    }
};

// `settingsAt` gives the settings in effect for a value of the modulator signal.
void expectFolderFollowsModel(FoldRig rig, double wetness, auto settingsAt) {
    FolderModel model;
    std::vector<float> expected;
    // Runs on a copy of the oscillator, so the folder's own render below starts from the same
    // state and gets the same input.
    OscRig(rig.osc).render(6, [&](OscBlock& block) {
        for (int i = 0; i < kBlockSize; ++i) {
            const FoldSettings settings = settingsAt(block.modulatorSignal[i]);
            // At a restart the model first takes in the samples leading up to it and drops the
            // results, which fills its filters and delay before the first sample that counts.
            if (i == block.restartSample)
                for (const float past : block.reprimeSamples) model(past, 0.0, settings, wetness, rig.osc.hz);
            // 18 samples back to meet the delayed signal, and a quarter cycle on, which turns
            // exactSine's negative cosine into a sine.
            const double fundamental = exactSine(block.phase[i] - 18.0 * block.increment[i] + 0.25);
            expected.push_back(static_cast<float>(model(block.output[i], fundamental, settings, wetness, rig.osc.hz)));
        }
    });
    EXPECT_LT(differenceDb(rig.renderFolder(6), expected), -90.0);
}

// The tables are built on whatever thread makes the first instrument, in whatever rounding mode the host left set
// there.
TEST(FoldTables, HoldTheOscillatorsSineUnderEveryRoundingModeAndLeaveTheModeAsItWas) {
    for (const int rounding : {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
        ASSERT_EQ(std::fesetround(rounding), 0);
        const auto tables = std::make_unique<ShapeTables>();
        const int left = std::fegetround();
        // Back to nearest before any expectation, since the reference sines and the tests that
        // follow rely on it.
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(left, rounding);
        double worst = 0.0;
        for (int i = 0; i < ShapeTables::kPoints; ++i) {
            const double x = 2.0 * pi * i / ShapeTables::kPoints;
            const double sine = -(80.0 * std::cos(x) + std::cos(3.0 * x)) / 81.0;
            worst = std::max(worst, std::abs(tables->sineTable[i] - sine));
        }
        EXPECT_LT(worst, 1e-4) << "rounding mode " << rounding;
    }
}

TEST(Wavefolder, FollowsItsCurvesThroughARestartAtAnyPitch) {
    for (const FoldSettings settings :
         {FoldSettings{1.1f}, {1.8f}, {8, 0.6f}, {4, -0.3f, 0.25f}, {6, 0.2f, 0.75f}, {8, -1, 1}}) {
        // The three pitches use none, half and all of the mean in the model's sine. Fold 1.1 is
        // half wet, (1.1 - 1) · 5 = 0.5, and the larger folds are wholly wet.
        for (const auto& [hz, restart] : {std::pair{220.0f, 0}, {563.0f, 37}, {900.0f, 63}}) {
            SCOPED_TRACE(testing::Message() << "fold " << settings.fold << " at " << hz);
            FoldRig rig{settings, {.hz = hz, .fmIndex = 0.1f}};
            rig.osc.startFromSilence(restart);
            expectFolderFollowsModel(rig, std::min(1.0, (settings.fold - 1.0) * 5.0), [&](float) { return settings; });
        }
    }
}

TEST(Wavefolder, TheModulatorSwingsFoldBiasAndCharacterAtAudioRate) {
    const ModulatorAmounts amounts{Block64::filled(-1.0f), Block64::filled(0.25f), Block64::filled(0.5f)};
    const FoldRig rig{{1.0f, 0.0f, 0.5f}, {.ratio = 1.5f, .modulatorRouted = true}, &amounts};
    // Fold runs from 8 at s = -1 to 0.25 at s = 1. Wetness stays 1 throughout, even where the fold
    // falls below 1.
    expectFolderFollowsModel(rig, 1.0, [](float s) {
        return FoldSettings{4.125f - 3.875f * s, 0.5f * s, 0.5f + 0.5f * s};
    });
}

// The fundamental that the fold adds back lies in step with an Analog square's, at every fold, so that the fold reaches
// the same sound whichever way up the square starts.
TEST(Wavefolder, AddsItsFundamentalInStepWithAnAnalogSquare) {
    for (const float fold : {1.5f, 1.8f, 2.5f, 3.0f}) {
        FoldRig rig{{fold}, {.type = OscType::Analog, .hz = 110.0f, .shape = 2.0f / 3.0f}};
        // Folding a square of ±1 leaves a square of height sin(fold · π/2), with a fundamental 4/π
        // times that. At fold 2.5 this is -0.859, and 0.3 in step brings the magnitude to 0.559;
        // out of step it would be 1.159.
        const double foldedSquare = 0.9539392 * 4.0 / pi * std::sin(fold * pi / 2.0);
        EXPECT_NEAR(rig.osc.harmonic(rig.renderFolder(128), 1), std::abs(foldedSquare + 0.3), 0.02) << "fold " << fold;
    }
}

TEST(Wavefolder, UnfoldedItIsAPureDelayOfEighteenSamples) {
    FoldRig rig{{1.0f, 0.5f, 0.5f}, {.fmIndex = 0.2f}};
    const auto in = OscRig(rig.osc).render(3), out = rig.renderFolder(3);
    EXPECT_GT(rms(in), 0.5);
    EXPECT_TRUE(std::equal(out.begin() + 18, out.end(), in.begin()));
}

TEST(Wavefolder, AfterTheFiltersItAddsNothingOfTheOscillator) {
    FoldRig rig{{4.0f}};
    rig.osc.startFromSilence(10);
    const auto signal = rig.render(2, [&](const FoldInputs& in, OscBlock& block) {
        // A level of 0.25 at fold 4 lands on the crest, sin(π/2) = 1, so the output settles at
        // 0.9539392. Any share of the oscillator's fundamental would ripple on top of it.
        Block64 filtered = Block64::filled(0.25f);
        renderWavefolder(rig.folder, in, block, FoldPlace::AfterFilters, filtered);
        block.output = filtered;
    });
    EXPECT_LT(peak(Samples(signal).first(12)), 0.02);
    for (const float sample : Samples(signal).last(kBlockSize)) ASSERT_NEAR(sample, 0.9539392, 1e-4);
}

TEST(Wavefolder, KeptInformedItTakesOverWithoutAGap) {
    FoldRig resting{{1.0f}, {.hz = 220.0f}};
    FoldRig running = resting;
    // Feeding alone must keep the last 18 samples, or the start of the next render would differ.
    resting.render(3, [&](const FoldInputs&, OscBlock& block) { feedWavefolder(resting.folder, block); });
    running.renderFolder(3);
    const auto expected = running.renderFolder(1);
    EXPECT_GT(rms(expected), 0.1);
    EXPECT_EQ(resting.renderFolder(1), expected);
}

TEST(Wavefolder, HighNotesKeepTheirAliasesDown) {
    FoldRig rig{{4.0f}, {.hz = 2093.0f}};
    const auto signal = rig.renderFolder(256);
    EXPECT_GT(rig.osc.harmonic(signal, 5), 0.5);
    EXPECT_LT(decibels(Spectrum(signal, kRate).strongestBetweenHarmonics(2093.0, 16000.0)), -60.0);
}

PitchSet equalSteps(int steps, double period, double baseHz) {
    std::vector<double> frequencies;
    for (int i = 0; i < steps; ++i) frequencies.push_back(baseHz * std::pow(period, 1.0 * i / steps));
    PitchSet pitches;
    EXPECT_TRUE(pitches.assignRatios(frequencies, period));
    return pitches;
}

TEST(ScaleFold, OnAScaleOfHarmonicsItIsTheFoldedSineEighteenSamplesLate) {
    std::vector<double> harmonics;
    // Doubling carries each harmonic below 17 into this octave (3 becomes 24), so up to the 32nd
    // each harmonic already is a degree and nothing has to move.
    for (int n = 17; n <= 32; ++n) harmonics.push_back(n * 187.5);
    for (const FoldSettings s : {FoldSettings{1.0f}, {1.1f}, {4.0f, 0.4f, 0.6f}}) {
        FoldRig rig{s, {.hz = 187.5f, .ratio = 2.0f, .fmIndex = 0.1f}};
        ASSERT_TRUE(rig.pitches.assignRatios(harmonics, 2.0));
        rig.osc.startFromSilence(0);
        std::vector<float> expected;
        OscRig(rig.osc).render(8, [&](OscBlock& block) {
            const auto play = [&](double total, double carrier) {
                // Character is halved below because the scale fold's whole range covers just the
                // stretch from sine to serge.
                const double dry = exactSine(total), drive = s.fold * pi / 2.0, angle = (dry + s.bias / s.fold) * drive;
                const double wet = 0.9539392 * exactCurve(angle, drive, std::sin(angle), s.character / 2.0);
                const double wetness = std::min(1.0, (s.fold - 1.0) * 5.0);
                expected.push_back(static_cast<float>(std::lerp(dry, wet + 0.3 * exactSine(carrier + 0.25), wetness)));
            };
            // The last 18 of the 32 past phases come first, so expected[i] is the oscillator 18
            // samples before output i.
            if (block.restartSample == 0)
                for (int k = 14; k < 32; ++k) play(block.totalPhaseHistory[k], block.carrierPhaseHistory[k]);
            for (int i = 0; i < kBlockSize; ++i) play(block.totalPhase[i], block.phase[i]);
        });
        auto error = rig.renderScale(8);
        for (std::size_t i = 0; i < error.size(); ++i) error[i] -= expected[i];
        const auto [low, high] = std::ranges::minmax(error);
        EXPECT_LT(high - low, 2e-4) << s.fold;  // all but the curve's offset, which is no harmonic
    }
}

TEST(ScaleFold, PartialsLandOnAnUnequalTuning) {
    FoldRig rig{{4.0f}, {.hz = 200.0f}};
    // Doubled once or twice, the degrees include 530, 620, 920, 1060, 1240 and 1480 Hz. Harmonic 3
    // at 600 Hz thus moves to 620, 5 at 1000 to 1060 and 7 at 1400 to 1480, each keeping the
    // strength it has in one cycle of the folded sine.
    ASSERT_TRUE(rig.pitches.assignRatios(std::vector{200.0, 230.0, 265.0, 310.0, 370.0}, 2.0));
    const auto signal = rig.renderScale(512);
    for (const auto& [harmonic, hz] : {std::pair{3, 620.0}, {5, 1060.0}, {7, 1480.0}}) {
        double expected = 0.0;
        for (int i = 0; i < 128; ++i)
            expected +=
                0.9539392 * std::sin(kTau * exactSine(i / 128.0)) * std::cos(kTau * harmonic * i / 128.0) / 64.0;
        EXPECT_NEAR(amplitudeAt(signal, hz, kRate), std::abs(expected), 1e-3) << harmonic;
        EXPECT_LT(rig.osc.harmonic(signal, harmonic), 0.005) << harmonic;
    }
}

TEST(ScaleFold, ABendHoldsItsDegreeUntilAnotherIsClearlyNearerButAJumpDoesNot) {
    FoldRig rig{{1.0f}, {.hz = 400.0f}};
    rig.pitches = equalSteps(12, 2.0, 100.0);
    const auto playedCentsAfter = [&](std::initializer_list<double> path) {
        for (const double bend : path) {
            rig.osc.hz = static_cast<float>(400.0 * std::exp2(bend / 1200.0));
            rig.renderScale(1);
        }
        rig.renderScale(200);
        return cents(Spectrum(rig.renderScale(256), kRate).peakHz(), 400.0);
    };
    // The calls share one rig, so their order matters. The midpoint between degrees is 50 cents: a
    // drift to 56 holds, 59 moves on, and 44 then holds the upper degree, being 56 below it. After
    // the return to -10, a jump of 66 cents to 56 takes the nearest degree at once.
    EXPECT_NEAR(playedCentsAfter({0, 30, 56}), 0.0, 0.5);
    EXPECT_NEAR(playedCentsAfter({59}), 100.0, 0.5);
    EXPECT_NEAR(playedCentsAfter({44}), 100.0, 0.5);
    EXPECT_NEAR(playedCentsAfter({-10, 56}), 100.0, 0.5);
}

TEST(ScaleFold, UnderVibratoAPartialStaysOnItsDegree) {
    FoldRig rig{{1.0f}, {.hz = 400.0f}};
    rig.pitches = equalSteps(3, 2.0, 100.0);
    std::vector<float> signal;
    for (int block = 0; block < 256; ++block) {
        // The pitch swings by up to 89 cents while degrees lie 400 apart, so the nearest one never
        // changes. The output must also run on smoothly through each change of pitch, or its
        // largest step would exceed a steady sine's.
        rig.osc.hz = static_cast<float>(400.0 + 20.0 * std::sin(block * 0.05));
        for (const float sample : rig.renderScale(1)) signal.push_back(sample);
    }
    EXPECT_NEAR(amplitudeAt(signal, 400.0, kRate), 80.0 / 81.0, 0.005);
    EXPECT_LT(largestStep(signal), 1.05 * kTau * 400.0 / kRate);
}

TEST(ScaleFold, PartialsFadeOutBelowHalfTheSampleRate) {
    for (const auto& [hz, share] : {std::pair{20000.0, 2.0 / 3.0}, {21700.0, 0.0}}) {
        FoldRig rig{{1.0f}};
        rig.osc.render(1);  // the note began low, and so runs at the single rate
        rig.osc.hz = static_cast<float>(hz);
        rig.pitches = equalSteps(12, 2.0, hz / 8.0);
        EXPECT_NEAR(amplitudeAt(rig.renderScale(64), hz, kRate), share * 80.0 / 81.0, 1e-3);
    }
}

TEST(ScaleFold, APeriodBarelyAboveOneLeavesTheHarmonicsWhereTheyAre) {
    FoldRig rig{{1.0f}};
    // From 100 to 375 Hz there are about 1.3e12 such periods, more than a 32-bit integer can
    // count.
    rig.pitches = equalSteps(1, 1.0 + 1e-12, 100.0);
    EXPECT_NEAR(rig.osc.harmonic(rig.renderScale(64), 1), 80.0 / 81.0, 1e-3);
}

}  // namespace
}  // namespace virela::test

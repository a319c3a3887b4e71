/*
 * Renders granular voices and compares them with what the grains must give by arithmetic: their
 * pitch, their summed windows and the frame they read. sampleOf builds each test's sample from a
 * function of the frame number, and the OscRig only borrows its address, so the sample has to
 * outlive the rig. The expected values rest on grains of 480 samples that start every 1920 when
 * density is 0.
 */
#include <gtest/gtest.h>

#include "tests/osc/OscRig.h"

namespace virela::test {
namespace {

constexpr float kMiddleC = 261.6256f;

SampleBuffer sampleOf(int frames, auto valueAt) {
    SampleBuffer sample{.frames = std::vector<float>(frames), .sampleRate = kRate};
    for (int i = 0; i < frames; ++i) sample.frames[i] = static_cast<float>(valueAt(i));
    return sample;
}

TEST(GranularOsc, PitchFollowsNoteRatioAndOctaveJumpsDeepIntoALongSample) {
    SampleBuffer sample = sampleOf(2'400'000, [](int i) { return std::sin(kTau * (i % 48) / 48.0); });
    sample.sampleRate = 44100.0;
    struct Case {
        float hz, ratio, feedback;
        double speed;
    };
    // Speed 1 plays the 48-frame cycle at 918.75 Hz. Feedback of 1 doubles the speed and -1 halves
    // it: 277.1827 / 261.6256 · 2 = 2.118926.
    for (const Case& c : {Case{kMiddleC, 1, 0, 1},
                          {kMiddleC / 16, 1.1f, 0, 1.1 / 16},
                          {277.1827f, 1, 1, 2.118926},
                          {kMiddleC, 1, -1, 0.5}}) {
        OscRig rig{.type = OscType::Granular,
                   .hz = c.hz,
                   .ratio = c.ratio,
                   .fmIndex = 0.2f,
                   .feedback = c.feedback,
                   .shape = 0.9f,
                   .granular = {.sample = &sample, .density = 0.0f}};
        EXPECT_NEAR(cents(Spectrum(rig.render(375), kRate).peakHz(), 44100.0 / 48.0 * c.speed), 0.0, 2.0) << c.speed;
    }
}

TEST(GranularOsc, DensityAndWindowShapeTheGrains) {
    const SampleBuffer level = sampleOf(1000, [](int) { return 1.0; });
    OscRig dense{.type = OscType::Granular, .granular = {.sample = &level}};
    dense.render(8);
    for (const float sample : dense.render(32)) ASSERT_NEAR(sample, 1.0f, 0.01f);  // four windows add up to 2

    OscRig sparse{.type = OscType::Granular, .granular = {.sample = &level, .density = 0.0f, .window = 0.5f}};
    const auto signal = sparse.render(60);
    for (int i = 0; i < std::ssize(signal); ++i) {
        // Clamping the phase at 1 gives the silence between grains. The cubic warp moves the
        // window's peak of 0.5 from sample 240 to about 99.
        const double phase = std::min(i % 1920 / 480.0, 1.0);
        ASSERT_NEAR(signal[i], 0.25 - 0.25 * std::cos(kTau * (1.0 - std::pow(1.0 - phase, 3.0))), 1e-3) << i;
    }
}

TEST(GranularOsc, GrainsStartAtTheScanPositionAndMayRunBackwards) {
    // Each frame holds its own number, so the output tells which frame was read.
    const SampleBuffer position = sampleOf(192'000, [](int i) { return i; });
    struct Case {
        float scan, span, reverse;
        double peakAt;  // the frame in the middle of the eleventh grain, which starts 19,200 samples in
    };
    // Shape 0.25 is frame 48,000, and mid-grain lies 240 frames on, or back in reverse. Scanning
    // at 0.25 has covered 19,200 / 4 = 4800 frames by then; a span of 0 wraps them to 960.
    for (const Case& c : {Case{0, 0, 0, 48'240},
                          {0, 0, 1, 47'760},
                          {0.25f, 0, 0, 48'240 + 4800 % 1920},
                          {0.25f, 0.5f, 0, 48'240 + 4800}}) {
        OscRig rig{
            .type = OscType::Granular,
            .hz = kMiddleC,
            .shape = 0.25f,
            .granular = {.sample = &position, .scan = c.scan, .density = 0.0f, .reverse = c.reverse, .span = c.span}};
        // The window is 0.5 at mid-grain, hence the doubling.
        EXPECT_NEAR(2.0 * rig.render(310)[19'200 + 240], c.peakAt, 1.0);
    }
}

TEST(GranularOsc, SurvivesTheSampleShrinkingOrVanishing) {
    const SampleBuffer longer = sampleOf(100'000, [](int) { return 1.0; }),
                       tiny = sampleOf(1, [](int) { return -1.0; });
    OscRig rig{.type = OscType::Granular,
               .hz = 4000.0f,
               .shape = 1.0f,
               .noiseMix = 1.0f,
               .granular = {.sample = &longer, .reverse = 0.5f, .jitterCents = 100.0f}};
    rig.render(16);
    // The swap comes between blocks without a new note, so positions that suited 100,000 frames
    // must now be brought into a single one.
    rig.granular.sample = &tiny;
    EXPECT_NEAR(rig.render(16).back(), -1.0f, 0.01f);
    rig.granular.sample = nullptr;
    EXPECT_EQ(peak(rig.render(1)), 0.0);
}

}  // namespace
}  // namespace virela::test

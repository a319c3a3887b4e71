/*
 * Plays key presses through the envelope block by block and compares the levels with closed
 * formulas for both models. The play function builds the gate and note starts, then returns all
 * levels together with the final envelope, so a test can check single samples, count arrivals at
 * the top, and ask whether the envelope has finished. Times in the tests are sample indices at 48
 * kHz, so 0.1 s is 4800 samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/Signal.h"
#include "voice/envelope/Envelope.h"

namespace virela::test {
namespace {

constexpr int kRate = 48000;
constexpr EnvelopeModel kModels[]{EnvelopeModel::OnePole, EnvelopeModel::Segments};

// The key is held from down up to, but not including, up.
struct Press {
    int down, up;
};

struct Played {
    std::vector<float> levels;
    Envelope envelope;

    float operator[](int sample) const { return levels[sample]; }

    // The samples at which it reaches the top.
    std::vector<int> peaks() const {
        // Counts upward crossings of 0.999, so a long hold at the top is one peak. A level already
        // there at sample 0 is not counted, having no sample before it.
        std::vector<int> found;
        for (int i = 1; i < std::ssize(levels); ++i)
            if (levels[i] >= 0.999f && levels[i - 1] < 0.999f) found.push_back(i);
        return found;
    }
};

// Renders whole blocks, so the result may run past the requested number of samples when that is no
// multiple of the block size.
Played play(EnvelopeModel model, const EnvelopeParams& params, std::vector<Press> presses, int samples = kRate) {
    Played played;
    for (int first = 0; first < samples; first += kBlockSize) {
        Block64 gate, out;
        int noteStart = -1;
        for (const Press& press : presses) {
            // Gates are summed, so presses must not overlap if the gate is to stay at 0 or 1.
            for (int i = 0; i < kBlockSize; ++i) gate[i] += first + i >= press.down && first + i < press.up;
            // The start is an offset within this block, and -1 says that no note starts in it. If
            // two presses began in one block, the later in the list would win.
            if (press.down >= first && press.down < first + kBlockSize) noteStart = press.down - first;
        }
        played.envelope.renderEnvelopeBlock(out, model, gate, params, noteStart, kRate);
        played.levels.insert(played.levels.end(), out.begin(), out.end());
    }
    return played;
}

// An exponential scaled to run from 0 to 1. A positive curve starts slowly: curve 0.5 is only at
// 0.18 halfway. The curve must not be zero, which would divide zero by zero; 0.001 stands in for a
// nearly straight line.
double curveAt(double position, double curve) { return std::expm1(6 * curve * position) / std::expm1(6 * curve); }

TEST(Envelope, SegmentsFollowTheirCurvesAndTakeExactlyTheirTimes) {
    const EnvelopeParams params{.attack = 0.1f,
                                .decay = 0.2f,
                                .sustain = 0.4f,
                                .release = 0.1f,
                                .attackCurve = 0.5f,
                                .decayCurve = -0.7f,
                                .releaseCurve = 0.001f,
                                .delaySamples = 1000,
                                .holdSamples = 500};
    const Played played = play(EnvelopeModel::Segments, params, {{10, 30000}});
    // The attack starts at 1010, after the delay, and first touches 1 at 5810, which is 4800
    // samples later. The hold adds 500, so the last full level is at 6311 and the decay counts
    // from there.
    const int attack = 10 + 1000, decay = attack + 4801 + 500;

    EXPECT_EQ(played[attack - 1], 0.0f);
    EXPECT_NEAR(played[attack + 2400], curveAt(0.5, 0.5), 1e-5);
    EXPECT_LT(played[attack + 4799], 1.0f);
    EXPECT_EQ(played[attack + 4800], 1.0f);
    EXPECT_EQ(played[decay], 1.0f);
    // 2400 samples are a quarter of the 0.2 s decay but half of the 0.1 s release checked below.
    EXPECT_NEAR(played[decay + 2400], 1.0 - 0.6 * curveAt(0.25, -0.7), 1e-5);
    EXPECT_NEAR(played[decay + 9600], 0.4, 1e-6);
    EXPECT_NEAR(played[30000 + 2400], 0.4 * (1.0 - curveAt(0.5, 0.001)), 1e-5);
    // Halfway through its last tenth, the landing parabola has it at three quarters of the straight line.
    EXPECT_NEAR(played[30000 + 4560], 0.4 * 0.05 * 0.75, 1e-4);
    EXPECT_EQ(played[30000 + 4800], 0.0f);
    EXPECT_TRUE(played.envelope.isOff());
}

TEST(Envelope, OnePoleStagesAimATenthBeyondTheirGoals) {
    EnvelopeParams params{.attack = 0.1f, .decay = 0.2f, .sustain = 0.4f, .release = 0.3f};
    const Played played = play(EnvelopeModel::OnePole, params, {{0, 24000}});
    // The share of the distance to the target that remains after so many samples. After 1000
    // samples of a 0.1 s stage it is exp(-1.309) = 0.27.
    const auto left = [](int samples, double seconds) {
        return std::exp(-2 * std::numbers::pi * samples / (kRate * seconds));
    };
    // The attack aims at 1.1 and ends on crossing 1, when 1/11 of the distance is left; hence the
    // logarithm of 11, and a peak at sample 1831.
    const int peak = static_cast<int>(std::log(11.0) / (2 * std::numbers::pi) * 4800);

    EXPECT_NEAR(played[999], 1.1 * (1.0 - left(1000, 0.1)), 1e-3);
    EXPECT_NEAR(played[peak], 1.0, 1e-3);
    // The decay covers 0.6 and aims a tenth of that below the sustain, at 0.34, so it starts 0.66
    // away. In the same way the release from 0.4 aims at -0.04 and starts 0.44 away.
    EXPECT_NEAR(played[peak + 1000], 0.34 + 0.66 * left(1000, 0.2), 2e-3);
    // Exact equality, since the stage must stop on the sustain and not run on to its target.
    EXPECT_EQ(played[20000], 0.4f);
    EXPECT_NEAR(played[24999], -0.04 + 0.44 * left(1000, 0.3), 1e-3);
    EXPECT_TRUE(played.envelope.isOff());

    params.attackCurve = 0.5f;
    params.decayCurve = params.releaseCurve = -0.5f;
    const Played bent = play(EnvelopeModel::OnePole, params, {{0, 24000}});
    // A curve raises the stage's progress to a power, exp(1.2) for 0.5 and exp(-1.2) for -0.5.
    // Here 0.80 becomes about 0.48. Decay and release are first turned into progress from 0 to 1,
    // bent, and turned back.
    EXPECT_NEAR(bent[999], std::pow(played[999], std::exp(1.2)), 1e-4);
    EXPECT_NEAR(bent[peak + 1000], 1.0 - 0.6 * std::pow((1.0 - played[peak + 1000]) / 0.6, std::exp(-1.2)), 1e-4);
    EXPECT_NEAR(bent[24999], 0.4 - 0.4 * std::pow(1.0 - played[24999] / 0.4, std::exp(-1.2)), 1e-4);
}

TEST(Envelope, AOneShotRunsItsCourseFromATapAndEndsAtAnySustain) {
    for (const EnvelopeModel model : kModels) {
        // At a sustain of 1, or a hair below it, the decay has next to no distance to cover, yet
        // the envelope must still move on to its end.
        for (const float sustain : {0.0f, 0.5f, 0.99999f, 1.0f}) {
            const EnvelopeParams params{.attack = 0.05f,
                                        .decay = 0.1f,
                                        .sustain = sustain,
                                        .release = 0.05f,
                                        .holdSamples = 2000,
                                        .triggerMode = TriggerMode::OneShot};
            // The key is up after 100 samples, long before the 2400 of the attack are over.
            const Played played = play(model, params, {{0, 100}});
            SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(model) << ", sustain " << sustain);
            ASSERT_EQ(played.peaks().size(), 1u);
            EXPECT_EQ(played[played.peaks()[0] + 1900], 1.0f);
            EXPECT_LT(largestStep(played.levels), 0.01);
            EXPECT_TRUE(played.envelope.isOff());
        }
    }
}

TEST(Envelope, LoopsAndRepeatsOnlyWhileTheKeyIsDown) {
    for (const EnvelopeModel model : kModels) {
        EnvelopeParams params{.attack = 0.01f, .decay = 0.02f, .sustain = 0.2f, .release = 0.01f};
        EXPECT_EQ(play(model, params, {{0, 24000}}).peaks().size(), 1u);

        repeatPeriod(params, 1.0, false, 120.0, kRate, -1);
        const std::vector<int> repeats = play(model, params, {{100, 24000}}).peaks();
        // Starts fall at 100, 2500 and so on every 2400 samples. The tenth is at 21700; the next
        // would be at 24100, when the key is already up.
        ASSERT_EQ(repeats.size(), 10u);
        EXPECT_EQ(repeats[5] - repeats[4], kRate / 20);

        // The same parameters are used again, so the repeat rate goes back to zero before looping
        // is tried.
        repeatPeriod(params, 0.0, false, 120.0, kRate, -1);
        params.triggerMode = TriggerMode::Loop;
        const std::vector<int> loops = play(model, params, {{0, 24000}}).peaks();
        EXPECT_GT(loops.size(), 15u);
        EXPECT_LT(loops.back(), 24000);
    }
}

TEST(Envelope, ASyncedRepeatFiresOnTheSongsBeats) {
    EnvelopeParams params;
    // At 120 beats per minute a beat is 24000 samples. A block at 23990 meets it 10 samples in;
    // one at 23936 ends just before it, and one at 24001 has just missed it.
    for (const auto& [position, start] : {std::pair{23990, 10}, {24000, 0}, {24001, -1}, {23936, -1}}) {
        repeatPeriod(params, 5.0 / 11.0, true, 120.0, kRate, position);
        EXPECT_EQ(params.repeatStart, start) << position;
    }
    // With a song position of -1 the repeat runs free, but its period is still one beat.
    repeatPeriod(params, 5.0 / 11.0, true, 120.0, kRate, -1);
    EXPECT_EQ(params.repeatMode, RepeatMode::Free);
    EXPECT_EQ(params.repeatSamples, 24000.0f);
}

TEST(Envelope, NeverJumpsWhenItIsInterrupted) {
    for (const EnvelopeModel model : kModels) {
        for (const int delay : {0, 700}) {
            const EnvelopeParams params{.attack = 0.1f,
                                        .decay = 0.1f,
                                        .sustain = 0.5f,
                                        .release = 0.1f,
                                        .attackCurve = model == EnvelopeModel::Segments ? 0.4f : 0.0f,
                                        .delaySamples = delay};
            // The first press ends before the top, so only two peaks are expected. The second
            // catches the release under way, and the third follows a gap of a single sample.
            const Played played = play(model, params, {{0, 1200}, {1500, 20000}, {20001, 30000}});
            EXPECT_EQ(played.peaks().size(), 2u);
            // The steepest regular step is the one-pole attack's first, about 1.1 x 2 pi / 4800 =
            // 0.0014, so a restart from zero would stand out clearly.
            EXPECT_LT(largestStep(played.levels), 0.003) << static_cast<int>(model) << " " << delay;
        }
        // A key released before the delay is over must give no sound at all.
        const EnvelopeParams late{.delaySamples = 5000};
        EXPECT_EQ(peak(play(model, late, {{0, 4000}}).levels), 0.0);
    }
}

}  // namespace
}  // namespace virela::test

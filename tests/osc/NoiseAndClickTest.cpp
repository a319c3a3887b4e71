/*
 * Checks the noise that shakes an oscillator's phase, the noise mixed into its output and the
 * burst at a note's start. NoiseRig renders an oscillator block and then the noise stage over a
 * constant 1, so that whatever departs from 1 is the stage's doing. The tests rebuild the expected
 * signal from the noise that the oscillator left in its block.
 */
#include "osc/NoiseAndClick.h"

#include <gtest/gtest.h>

#include "tests/osc/OscRig.h"

namespace virela::test {
namespace {

// The noise stage over a steady signal of 1, at half velocity.
struct NoiseRig {
    OscRig osc;
    float click = 0.0f, previousLevel = 0.0f;
    bool afterFilters = false;
    BlockTiming timing{.noteStart = 0};
    NoiseAndClickState state;
    Block64 before, after;

    void renderBlock() {
        osc.renderBlock();
        const Block64 mix = Block64::filled(osc.noiseMix);
        before.fill(1.0f);
        // When the stage returns false, `after` is cleared, so tests read silence and not the last
        // block's values.
        if (!renderNoiseAndClick(state, osc.state.generators, {timing, mix, 0.5f, click, previousLevel, afterFilters},
                                 osc.block, before, after))
            after.clear();
        timing.noteStart = -1;
    }

    // The factor √3 lifts noise of rms √(1/3) to 1, and 0.5 is the velocity.
    double noiseAt(int i) const { return osc.block.noise[i] * 0.5 * std::sqrt(3.0); }
};

TEST(Noise, TheLowerHalfOfTheMixShakesThePitch) {
    for (const auto& [mix, share] : {std::pair{0.25f, 0.5}, {0.5f, 1.0}, {1.0f, 1.0}}) {
        OscRig rig{.noiseMix = mix};
        const OscBlock& block = rig.renderBlock();
        EXPECT_NEAR(rms(block.noise.samples), std::sqrt(1.0 / 3.0), 0.1);
        for (int i = 1; i < kBlockSize; ++i) {
            // The remainder undoes the wrap at a whole cycle. At full share a noise value of 1
            // adds 0.043 cycles to the steady 0.0078, so a negative one can turn the phase back.
            const double step = 1.0 / 128.0 + share * block.noise[i] * std::sqrt(3.0 / 128.0 / (2.0 * kTau));
            ASSERT_NEAR(std::remainder(block.phase[i] - block.phase[i - 1], 1.0), step, 1e-6);
        }
    }
}

TEST(Noise, TheUpperHalfCrossfadesToWhiteNoiseAndForTheCarrierShapeAllOfIt) {
    struct Case {
        float mix;
        ShapeMode shape;
        double amount;
    };
    for (const Case& c :
         {Case{0.4f, ShapeMode::Sine, 0}, {0.75f, ShapeMode::Sine, 0.5}, {0.4f, ShapeMode::Carrier, 0.4}}) {
        NoiseRig rig{{.noiseMix = c.mix, .shapeMode = c.shape}};
        rig.renderBlock();
        for (int i = 0; i < kBlockSize; ++i) ASSERT_NEAR(rig.before[i], std::lerp(1.0, rig.noiseAt(i), c.amount), 1e-6);
    }
}

TEST(Noise, MovesBehindTheFiltersOverFourBlocksButNotInATail) {
    NoiseRig rig{{.noiseMix = 1.0f}};
    rig.renderBlock();
    rig.afterFilters = true;
    NoiseRig tail = rig;
    tail.timing.voiceIndex = -1;
    // A raised cosine in quarters, (1 - cos(πk/4)) / 2 for k from 0 to 4, read at each block's
    // first sample. What leaves `before` turns up in `after`.
    for (const double share : {0.0, 0.146447, 0.5, 0.853553, 1.0}) {
        rig.renderBlock();
        EXPECT_NEAR(rig.after[0], share * rig.noiseAt(0), 1e-5);
        EXPECT_NEAR(rig.before[0], (1.0 - share) * rig.noiseAt(0), 1e-5);
        tail.renderBlock();
        EXPECT_EQ(peak(tail.after.samples), 0.0);
    }
}

TEST(Click, BurstsOnlyOnAQuietVoiceAndDiesAway) {
    for (const auto& [previousLevel, level] : {std::pair{0.0f, 0.8}, {0.5f, 0.0}}) {
        // A mix of 0.1 is below the half where noise enters the output, so what is added to 1 is
        // the click alone. It falls to 1/e in 72 samples, or 1.5 ms.
        NoiseRig rig{{.noiseMix = 0.1f}, 0.8f, previousLevel};
        rig.renderBlock();
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_NEAR(rig.before[i], 1.0 + level * std::exp(-i / 72.0) * rig.noiseAt(i), 1e-4);
    }
}

}  // namespace
}  // namespace virela::test

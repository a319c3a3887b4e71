/*
 * Compares the output of an Lfo with values worked out by hand. Patterns and drawn shapes are read
 * directly at a phase, while the rest is ticked, one tick for a block of 64 samples. An Lfo
 * carries its phase, fade and slew from tick to tick, so these tests start from fresh objects and
 * depend on the order of their calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/Signal.h"
#include "voice/lfo/Lfo.h"

namespace virela::test {
namespace {

constexpr float kRate = 6400.0f;  // a hundred blocks a second

std::vector<float> run(Lfo& lfo, float rateHz, const LfoSettings& settings, int blocks) {
    std::vector<float> values;
    for (int i = 0; i < blocks; ++i) values.push_back(lfo.tick(rateHz, settings, kRate));
    return values;
}

TEST(Lfo, PatternsPassThroughTheirLandmarks) {
    using enum LfoPattern;
    const std::tuple<LfoPattern, float, double> cases[]{
        {Bloom, 0.25f, 1.0},    {Spiral, 0.1545f, 1.0},  {Spiral, 1.0f, 0.5}, {Pulse, 0.05f, 0.5},
        {Pulse, 0.3f, 1.0},     {Pulse, 0.55f, 0.5},     {Pulse, 0.7f, 0.0},  {Breathe, 0.35f, 0.5},
        {Breathe, 0.7f, 1.0},   {Breathe, 0.85f, 0.5},   {Tavro, 0.5f, 1.0},  {Tavro, 2.0f / 3, 0.0},
        {Orbit, 1.0f / 6, 0.5}, {Tide, 0.25f, 0.94892},  {Tide, 1.0f, 0.5},   {Fern, 0.75f, 0.17678},
        {Corona, 0.625f, 1.0},  {Corona, 0.15f, 0.60653}};
    for (const auto& [pattern, phase, value] : cases)
        EXPECT_NEAR(LfoPatterns().patternValue(pattern, phase), value, 1e-4)
            << static_cast<int>(pattern) << " " << phase;

    // In sync, the peaks fall on the beats.
    for (const auto& [pattern, phase] : {std::pair{Spiral, 0.25f}, {Breathe, 0.75f}, {Corona, 0.25f}, {Corona, 0.0f}})
        EXPECT_NEAR(LfoPatterns().patternValue(pattern, warpPhase(pattern, phase)), 1.0, 1e-4);
}

TEST(Lfo, ScatterWandersSmoothlyAndNeverRepeatsACycle) {
    Lfo lfo;
    const std::vector<float> values = run(lfo, 0.1f, {.pattern = LfoPattern::Scatter}, 1990);
    // At 0.1 Hz a cycle takes 1000 blocks, so the two spans cover the same phases one cycle apart.
    const Samples first = Samples(values).first(990), second = Samples(values).subspan(1000);
    EXPECT_LT(largestStep(first), 0.02);
    EXPECT_GT(differenceDb(first, second), -20.0);
}

TEST(Lfo, WaitsOutItsDelayAndThenFadesIn) {
    Lfo lfo;
    lfo.restartFade();
    const auto values = run(lfo, 1.0f, {.phaseOffset = 0.5f, .delaySeconds = 0.495f, .attackSeconds = 1.0f}, 250);
    EXPECT_NEAR(values[49], 0.5, 1e-6);
    // The cycle stands at its offset of 0.5 during the delay. After 25 more blocks it is in the
    // trough at 0.75, and a fade of 0.24 leaves 0.5 - 0.12 = 0.38.
    EXPECT_NEAR(values[74], 0.5 - 0.5 * 0.24, 1e-3);
    EXPECT_NEAR(values[174], 0.0, 1e-3);
}

TEST(Lfo, InSyncItsPhaseIsTheSongs) {
    Lfo early, late;
    // Puts half a cycle behind one of the two, yet both must land on 9.375 / 1.5 = 6.25 cycles.
    run(early, 3.0f, {}, 17);
    for (Lfo* lfo : {&early, &late}) {
        // A dotted beat, and a block of 0.02 beats: the block ends a quarter into the seventh cycle.
        EXPECT_NEAR(lfo->tickSynced({.division = 5, .dotted = true}, 9.375 - 0.02, {}, kRate), 1.0, 1e-5);
        EXPECT_EQ(lfo->cycles(), 6);
    }
    // Without a song position the phase runs on from 0.25, by 0.02 of a cycle that now lasts one
    // beat.
    late.tickSynced({.division = 5}, std::nullopt, {}, kRate);
    EXPECT_NEAR(late.phase(), 0.27, 1e-5);
}

TEST(Lfo, SlewLagsAndAResetCrossfades) {
    const LfoSettings pulse{.pattern = LfoPattern::Pulse, .slew = 1.0f, .phaseOffset = 0.2f};
    Lfo lfo;
    EXPECT_NEAR(run(lfo, 0.05f, pulse, 25).back(), 1.0 - std::exp(-8 * 0.25), 1e-4);

    Lfo reset;
    reset.restart(0.25f);
    reset.tick(0.0f, {}, 64000.0f);
    // The tick before has put out 1, and phase 0.75 stands for 0, so a bare jump would be a step
    // of 1.
    reset.restart(0.75f);
    reset.startResetCrossfade(64000.0f);
    std::vector<float> values{1.0f};
    for (int i = 0; i < 12; ++i) values.push_back(reset.tick(0.0f, {}, 64000.0f));
    EXPECT_LT(largestStep(values), 0.15);
    EXPECT_NEAR(values.back(), 0.0, 1e-6);
}

TEST(Lfo, ADrawnShapeBendsStepsAndMorphsIntoTheOtherSidesPattern) {
    // Two points share x = 0.5, which makes a step. The later one holds at 0.5 itself.
    const LfoShape shape{
        .drawn = true, .pointCount = 4, .name = {}, .points = {{{0, 0, 0.5f}, {0.5f, 1}, {0.5f, 0.2f}, {1, 0.6f}}}};
    const double bent = std::expm1(2.0) / std::expm1(4.0);
    EXPECT_NEAR(lfoShapeValue(shape, 0.25f), bent, 1e-6);
    EXPECT_NEAR(lfoShapeValue(shape, 0.5f), 0.2, 1e-6);
    EXPECT_NEAR(lfoShapeValue(shape, 0.75f), 0.4, 1e-6);

    Lfo lfo;
    lfo.setShapes({.sides = {{{&shape}, {nullptr, LfoPattern::Pulse}}}, .morph = 0.5f});
    // At 25 Hz one block reaches phase 0.25, where the shape gives 0.119 and Pulse gives 1. An
    // even morph is their mean, 0.56.
    EXPECT_NEAR(lfo.tick(25.0f, {}, kRate), (bent + 1.0) / 2, 1e-6);
}

}  // namespace
}  // namespace virela::test

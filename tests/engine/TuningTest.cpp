/*
 * Feeds scales, MIDI tuning messages and degree picks to a Tuning and checks the frequencies,
 * ratios, grids and partials that come out. Changes are made on the Tuning itself, but show in the
 * results only after an intake, which TuningRig performs in block and in the helpers built on it.
 * The parser tests stand apart and need no rig.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/tuning/RatioPosition.h"
#include "engine/tuning/ScalaParser.h"
#include "engine/tuning/Tuning.h"

namespace virela::test {
namespace {

// A tuning without any master, whatever is installed on this machine.
struct TuningRig {
    Tuning tuning{""};
    TuningNeeds needs{.ratioLock = true};
    TuningInputs inputs;

    // Call this, or hz or lockedRatios, after a change and before reading inputs: each call stands
    // for one audio block and takes in what has been installed since the last.
    const TuningInputs& block() {
        tuning.intake(needs, inputs);
        return inputs;
    }

    double hz(int key) { return block().keys->keyToFrequency(key, kAnyChannel); }

    // Returns a copy, so the values stay put when a later block changes the set behind the
    // pointer.
    std::vector<double> lockedRatios() {
        const RatioLockSet& set = *block().lockSet;
        return {set.ratios.begin(), set.ratios.begin() + set.count};
    }

    void installEqualTemperament() {
        ScaleRecord scale{.count = 12};
        for (int i = 0; i < 12; ++i) scale.interval[i] = std::exp2(i / 12.0);
        tuning.installScale(scale);
    }

    void send(std::vector<std::uint8_t> message) { tuning.feedTuningSysex(message); }
};

TEST(Scala, ReadsCentsFractionsAndWholeNumbersAroundCommentsAndBlankLines) {
    const auto scale =
        parseScalaScale("\xEF\xBB\xBF! c\r\n Test \r\r3 notes\n\n 100.0 cents\n!\n3/2\tfifth\n3\n5/4", "");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->name.view(), "Test");
    EXPECT_EQ(std::tuple(scale->count, scale->mapSize, scale->period), std::tuple(3, 3, 3.0));
    EXPECT_NEAR(scale->interval[1], 1.0594631, 1e-7);
    EXPECT_EQ(scale->interval[2], 1.5);
    EXPECT_EQ(scale->label[1].view(), "100.0");
    EXPECT_EQ(parseScalaScale("\n1\n2", "given").value().name.view(), "given");
}

TEST(Scala, RefusesWhatIsNoScale) {
    // These 65 notes are well formed and are refused for their number alone. In the list below, a
    // "!" that is not first on its line starts no comment, so " !c" fails as a note.
    std::string tooMany = "d\n65\n";
    for (int i = 0; i < 65; ++i) tooMany += "2\n";
    for (const std::string text : {"", "d\n", "d\nx\n2", "d\n0\n2", "d\n2\n2", "d\n1\n1/1", "d\n1\n0/1", "d\n1\n2/0",
                                   "d\n1\n-2", "d\n1\n1.e9", "d\n1\n2\nbad", "d\n1\n !c\n2", tooMany.c_str()})
        EXPECT_FALSE(parseScalaScale(text, "")) << text;
}

TEST(Tuning, KeysRepeatAtThePeriodAndSpareKeysSoundTheRoot) {
    TuningRig rig;
    EXPECT_NEAR(rig.hz(69), 440.0, 1e-4);
    ScaleRecord scale{.interval = {1, 1.2, 1.25, 1.5, 1.75}, .count = 5, .period = 3.0, .mapSize = 0};
    rig.tuning.installScale(scale);
    // With a map size of 0 the five notes set the repeat: key 65 is five above the root at 60, one
    // period of 3 up, and key 59 is the last note, 1.75, one period down.
    EXPECT_NEAR(rig.hz(65), 3 * kReferenceHz, 1e-9);
    EXPECT_NEAR(rig.hz(59), 1.75 / 3 * kReferenceHz, 1e-9);
    EXPECT_NEAR(rig.inputs.pitchSet->period, std::log2(3.0), 1e-9);
    // 440 keys are 88 periods of 3, so the frequency is held at 1e9.
    EXPECT_EQ(rig.hz(500), 1e9);

    scale.mapSize = 7;
    rig.tuning.installScale(scale);
    // Seven keys now share five notes, and key 66 is the seventh, with no note of its own, so it
    // sounds the root.
    EXPECT_EQ(rig.hz(66), kReferenceHz);
    EXPECT_EQ(rig.inputs.scaleSize, 7);
}

TEST(Tuning, MidiMessagesRetuneKeysUntilAScaleTakesOver) {
    TuningRig rig;
    // The message announces two changes but carries one, and none of it is applied.
    rig.send({0xF0, 0x7F, 0, 8, 2, 0, 2, 60, 69, 0x40, 0xF7});  // cut short
    EXPECT_FALSE(rig.block().active);

    // Key 60 gets semitone 69 plus 0x40 * 128 / 16384 = 0.5 of a semitone; three bytes of 0x7F
    // leave key 69 as it is.
    rig.send({0xF0, 0x7F, 0, 8, 2, 0, 2, 60, 69, 0x40, 0, 69, 0x7F, 0x7F, 0x7F, 0xF7});
    EXPECT_NEAR(rig.hz(60), 440.0 * std::exp2(0.5 / 12), 1e-9);
    EXPECT_NEAR(rig.hz(69), 440.0, 1e-9);
    EXPECT_TRUE(rig.inputs.active);

    // One byte per note of the octave, with 64 as the centre: the tenth, A, gets 44, which is 20
    // cents down, and so key 81 is lowered too.
    rig.send({0xF0, 0x7E, 0, 8, 8, 3, 0x7F, 0x7F, 64, 64, 64, 64, 64, 64, 64, 64, 64, 44, 64, 64, 0xF7});
    EXPECT_NEAR(rig.hz(81), 880.0 * std::exp2(-0.2 / 12), 1e-9);
    rig.installEqualTemperament();
    EXPECT_NEAR(rig.hz(81), 880.0, 1e-5);
}

TEST(RatioLock, OffersSimpleFractionsOrThePicksAndForgetsAClearedScale) {
    TuningRig rig;
    rig.installEqualTemperament();
    // Without picks the set holds simple fractions close to the scale, 9/8 where the tempered
    // degree is 1.1225. With picks it holds the scale's own values, 1.4983 and not 1.5.
    EXPECT_EQ(rig.lockedRatios(), (std::vector{1.0, 9.0 / 8, 4.0 / 3, 1.5, 2.0, 3.0, 4.0, 5.0}));
    EXPECT_EQ(rig.inputs.ratios->count, 32);

    rig.tuning.setRatioLockDegrees(std::array{DegreePick{0, 1}, DegreePick{7, 0}, DegreePick{12, 0}});
    ASSERT_EQ(rig.lockedRatios().size(), 2u);
    EXPECT_NEAR(rig.lockedRatios()[0], 1.4983071, 1e-7);
    EXPECT_EQ(rig.inputs.pitchGrid->count, 15);  // eight octaves of the root and seven fifths
    const RatioLockSet& set = *rig.inputs.lockSet;
    // 3.5 / 32 is the middle of the fourth step. The two picks repeat at the octave as 1.498, 2,
    // 2.997, 4, so that step is 4.
    EXPECT_NEAR(fmRatioFromPosition(3.5f / 32, RatioStepMode::AbsoluteDegrees, set, 1.0), 4.0, 1e-9);

    rig.needs.ratioLock = false;
    rig.tuning.clearTuning();
    EXPECT_TRUE(rig.lockedRatios().empty());
}

TEST(RatioLock, ATinyPeriodOnlyFillsTheGrid) {
    TuningRig rig;
    // A period this close to 1 would need more than 10^13 repeats to cover eight octaves, so the
    // grid must not be built by stepping until the range is full.
    rig.tuning.installScale({.count = 1, .period = 1.0 + 1e-13, .mapSize = 1});
    rig.tuning.setRatioLockDegrees(std::array{DegreePick{}});
    EXPECT_EQ(rig.block().pitchGrid->count, 3);
}

TEST(Carrier, PartialsLieOnThePickedDegreesAndFallOffWithTheShape) {
    TuningRig rig;
    rig.needs.carrierShape = 0.6f;
    // A reference, so the checks below see what each later block writes.
    const CarrierPartials& partials = *rig.block().carrierPartials;
    ASSERT_EQ(partials.count, 48);
    EXPECT_NEAR(partials.amplitude[3] / partials.amplitude[0], 0.25, 1e-5);

    rig.needs.carrierShape = 1.0f;
    rig.installEqualTemperament();
    rig.tuning.setRatioLockDegrees(std::array{DegreePick{0, 0}, DegreePick{7, 0}});
    rig.block();
    EXPECT_EQ(partials.count, 48) << "the surplus fades first";
    // A smaller set does not cut partials off at once; 60 blocks are enough for the count to drop
    // from 48 to 21.
    for (int block = 0; block < 60; ++block) rig.block();
    ASSERT_EQ(partials.count, 21);
    // The picks give the ratios 1, 1.498, 2 and 2.997, the fourth being the fifth one octave up.
    EXPECT_NEAR(partials.ratio[3], 2.9966, 1e-4);
    EXPECT_NEAR(partials.amplitude[20], 1.0 / std::sqrt(21.0), 1e-5);
}

}  // namespace
}  // namespace virela::test

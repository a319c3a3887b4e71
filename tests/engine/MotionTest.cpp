/*
 * Plays the ratio lane and the target lane through a whole engine and compares the step, motion
 * value or knob position in the published frame with one worked out by hand. A test sets up a lane
 * with startLane, places the song with renderBlockAt and renders on from there. The numbers rest
 * on 750 blocks a second and, at 120 beats a minute, 24000 frames a beat. Patches for the two
 * sides enter through loadSides, and the crossfader decides how they mix. One test drives
 * Transport by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

// No value is 0, because a step of 0 counts as off.
const std::vector<float> kEightSteps{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};

int position(EngineRig& rig, int lane = kRatioLane) { return rig.frame().lanePosition[lane]; }
// The knob position runs from 0 to 1 over ratios from 0.5 to 16.
double shownRatio(EngineRig& rig) { return 0.5 + 15.5 * rig.frame().knobPositions.ratio; }

void renderBlockAt(EngineRig& rig, double beats, double tempo = 120.0) {
    rig.engine.setTransport({true, tempo, beats}, kBlockSize);
    rig.renderBlocks();
}

// Counts from now and not from the start of the step. The cap of 5000 blocks, about 6.7 s, turns a
// stalled lane into a wrong count instead of an endless loop; the longest wait expected here is
// 3001 blocks.
int blocksUntilNextStep(EngineRig& rig, int lane = kRatioLane) {
    const int start = position(rig, lane);
    int blocks = 0;
    for (; position(rig, lane) == start && blocks < 5000; ++blocks) rig.renderBlocks();
    return blocks;
}

PatchLane laneOf(std::array<float, kMaxLaneSteps> steps, int count) {
    return {.present = true, .stepCount = count, .steps = steps};
}

TEST(Lanes, ASyncedLaneStepsOnTimeThroughLoopsAndTempoChanges) {
    EngineRig rig;
    rig.startLane(kRatioLane, LaneRunMode::TempoSync, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    rig.engine.lanes().setSeqSyncDiv(kRatioLane, 3);  // sixteenths

    // Each buffer holds two blocks, so the second has to work out its own song position.
    double beats = 0.0;
    int loops = 0;
    for (int buffer = 0; buffer < 1500; ++buffer) {
        const double tempo = buffer < 500 ? 120.0 : 60.0 + buffer * 0.11;
        const double beatsPerBlock = tempo / 60.0 * kBlockSize / EngineRig::kRate;
        rig.engine.setTransport({true, tempo, beats}, 2 * kBlockSize);
        for (int block = 0; block < 2; ++block) {
            rig.renderBlocks();
            const double sixteenths = beats * 4.0;
            // On an exact sixteenth, rounding can put the summed beats on either side of the
            // boundary, so those blocks are not compared.
            if (std::abs(sixteenths - std::round(sixteenths)) > 1e-9) {
                ASSERT_EQ(position(rig), static_cast<int>(sixteenths) % 5) << "beat " << beats;
            }
            beats += beatsPerBlock;
        }
        // Going back two beats moves the song by eight sixteenths, which is no multiple of the
        // five steps. Beat 3.0 is sixteenth 12 and step 2, beat 1.0 is sixteenth 4 and step 4, so
        // a lane that merely counted steps would be wrong after a loop.
        if (beats >= 3.0) beats -= 2.0, ++loops;
    }
    EXPECT_GE(loops, 3);

    renderBlockAt(rig, 0.6);
    rig.engine.setTransport({false, 120.0, 0.6}, kBlockSize);
    rig.renderBlocks();
    EXPECT_EQ(position(rig), 0);
}

TEST(Lanes, ADelayShiftsASyncedLaneByBeatsAndAFreeOneBySteps) {
    EngineRig rig;
    rig.startLane(kRatioLane, LaneRunMode::TempoSync, kEightSteps);
    rig.startLane(kTargetLane, LaneRunMode::Free, kEightSteps);
    for (const int lane : {kRatioLane, kTargetLane}) rig.engine.lanes().setSeqDelay(lane, 0.25f, 2);
    // The synced lane reads the song 0.25 * 2 = 0.5 beats late: 10.4 becomes 9.9, which is beat 9
    // and step 9 % 8 = 1. The free lane ignores the 0.25 and sits two whole steps before step 0,
    // wrapped round to 6.
    renderBlockAt(rig, 10.4);
    EXPECT_EQ(position(rig, kRatioLane), 1);
    EXPECT_EQ(position(rig, kTargetLane), 6);
    // 0.1 - 0.5 is negative, so it has to be rounded down to -1 and wrapped to 7; cutting off the
    // fraction would give step 0.
    renderBlockAt(rig, 0.1);
    EXPECT_EQ(position(rig, kRatioLane), 7);
}

TEST(Transport, OnlyAMoveOfTheSongPositionCountsAsAJump) {
    Transport transport;
    transport.prepare(48000.0);
    // The first update has nothing to be compared with. 480 samples are 0.01 s, or 0.02 beats at
    // 120, so the song is expected at 100.02 next.
    EXPECT_FALSE(transport.update({true, 120.0, 100.0}, 480));
    EXPECT_FALSE(transport.update({true, 60.0, 100.02}, 480));
    // A tempo of 5000 is refused and 60 stays in force, while the position is still accepted as
    // continuous.
    EXPECT_FALSE(transport.update({true, 5000.0, 100.03}, 480));
    EXPECT_EQ(transport.beginBlock().tempo, 60.0);
    EXPECT_TRUE(transport.update({true, 60.0, 96.0}, 480));
    EXPECT_FALSE(transport.update({false, 60.0, 0.0}, 480));
    EXPECT_FALSE(transport.update({true, 60.0, 50.0}, 480));
}

TEST(Lanes, AFreeLaneRunsAtTheRateBetweenTheSides) {
    EngineRig rig({{kParamCrossfader, 0.5}});
    rig.startLane(kRatioLane, LaneRunMode::Free, kEightSteps);
    rig.engine.lanes().storeSeqFreeRate(kRatioLane, 2.0f);
    EXPECT_NEAR(blocksUntilNextStep(rig), 375, 1);

    PatchSlot a = rig.patch(), b = rig.patch();
    a.lanes[kRatioLane].rate = 1.0f;
    b.lanes[kRatioLane].rate = 4.0f;
    rig.loadSides(a, b);
    // Halfway between 1 and 4 steps a second is 2.5, so a step lasts 0.4 s or 300 blocks. A
    // geometric mean would give 2 and the same 375 blocks as before.
    EXPECT_NEAR(blocksUntilNextStep(rig), 300, 1);
}

TEST(Lanes, NotesAdvanceALaneOncePerChordAndOnlyOnItsKey) {
    EngineRig rig;
    rig.startLane(kRatioLane, LaneRunMode::NoteTrigger, kEightSteps);
    rig.startLane(kTargetLane, LaneRunMode::KeyTrigger, kEightSteps);
    rig.engine.lanes().setTriggerKey(kTargetLane, 72);
    rig.renderBlocks();
    EXPECT_EQ(rig.frame().modDisplay.lane1Step, -1);

    struct Note {
        int key;
        double gap;
        int anyKeyStep, oneKeyStep;
    };
    // Key 64 comes 10 ms after key 60 and belongs to its chord, so the first lane stays on step 1,
    // while a gap of 30 ms begins a new chord. The second lane moves for key 72 alone.
    for (const Note& note : {Note{72, 0.03, 0, 0}, {60, 0.01, 1, 0}, {64, 0.03, 1, 0}, {72, 0.03, 2, 1}}) {
        rig.noteOn(note.key);
        rig.render(note.gap);
        EXPECT_EQ(position(rig, kRatioLane), note.anyKeyStep);
        EXPECT_EQ(position(rig, kTargetLane), note.oneKeyStep);
    }
}

TEST(Lanes, ADelayedAdvanceFiresOnTimeUnlessItIsCleared) {
    EngineRig rig;
    rig.startLane(kRatioLane, LaneRunMode::NoteTrigger, kEightSteps);
    rig.noteOn(60);
    // 3 * 0.25 = 0.75 beats are 0.375 s at 120. 64 * 0.25 = 16 beats would be 8 s, so the expected
    // 4 s is the upper limit of a wait.
    for (const auto& [multiplier, seconds] : {std::pair{3, 0.375}, {64, 4.0}}) {
        rig.renderBlocks(30);
        rig.engine.lanes().setSeqDelay(kRatioLane, 0.25f, multiplier);
        rig.engine.noteTrigger(60);
        EXPECT_NEAR(blocksUntilNextStep(rig), seconds * 750 + 1, 1);
    }
    rig.engine.lanes().setSeqDelay(kRatioLane, 0.25f, 1);
    rig.engine.noteTrigger(60);
    // The two advances above have brought the lane from step 0 to 2. The third would be due after
    // 0.125 s, well within the half second rendered, so staying on 2 proves that it was dropped.
    rig.engine.lanes().requestClear();
    rig.render(0.5);
    EXPECT_EQ(position(rig), 2);
}

TEST(Lanes, ATieGlidesIntoTheNextStepAndTowardRestWhenThatIsOff) {
    EngineRig rig;
    rig.startLane(kTargetLane, LaneRunMode::TempoSync, {0.2f, 0.8f, 0.0f});
    rig.engine.setLaneTies(kTargetLane, std::array{true, true});
    renderBlockAt(rig, 0.0);
    // Halfway from 0.2 to 0.8 is 0.5. The last step is off and gives no value to aim at, so the
    // second tie heads for the rest value 0.5 and is at 0.65 halfway there from 0.8.
    for (const double expected : {0.5, 0.8, 0.65}) {
        rig.renderFrames(12000);  // half a step
        EXPECT_NEAR(rig.frame().modDisplay.motion2, 2.0 * expected - 1.0, 0.01);
    }
}

TEST(Lanes, BothSidesBlendTheirStepsAndTheNearerOneSetsTheLength) {
    EngineRig rig({{kParamCrossfader, 0.25}});
    rig.startLane(kTargetLane, LaneRunMode::TempoSync, {0.2f, 0.4f, 0.6f});
    PatchSlot a = rig.patch(), b = rig.patch();
    a.lanes[kTargetLane] = laneOf({0.2f, 0.4f, 0.6f}, 3);
    b.lanes[kTargetLane] = laneOf({1.0f, 0.0f}, 2);
    rig.loadSides(a, b);

    // Side A is nearer, so there are three steps and beat 2.5 lies in the last. Side B has two and
    // starts over with its first: 0.75 * 0.6 + 0.25 * 1.0 = 0.7. The second step is shown as 0.75
    // * 0.4 + 0.25 * 0.0 = 0.3.
    renderBlockAt(rig, 2.5);
    const FeedFrame& frame = rig.frame();
    EXPECT_NEAR(frame.modDisplay.motion2, 2.0 * 0.7 - 1.0, 1e-6);
    ASSERT_TRUE(frame.laneShown[kTargetLane]);
    EXPECT_NEAR(frame.laneSteps[kTargetLane][1], 0.3, 1e-6);

    rig.edit(kParamCrossfader, 0.75);
    renderBlockAt(rig, 2.5);
    EXPECT_EQ(position(rig, kTargetLane), 0);
}

TEST(Lanes, UntyingThePlayingStepByTheFaderDoesNotJump) {
    EngineRig rig({{kParamCrossfader, 0.45}});
    rig.startLane(kTargetLane, LaneRunMode::TempoSync, {0.1f, 0.9f});
    rig.engine.setLaneTies(kTargetLane, std::array{true});
    PatchSlot a = rig.patch();
    a.lanes[kTargetLane] = laneOf({0.1f, 0.9f}, 2);
    const PatchSlot b = a;
    a.lanes[kTargetLane].ties[0] = true;
    rig.loadSides(a, b);
    renderBlockAt(rig, 0.0);
    rig.renderFrames(12000);

    // Past the middle side B is the nearer one, and its first step has no tie. The target drops
    // from 0.5, halfway up the slope, to 0.1, which is a motion value of -0.8.
    rig.edit(kParamCrossfader, 0.55);
    float last = rig.frame().modDisplay.motion2;
    EXPECT_NEAR(last, 0.0, 0.01);
    // These 11520 frames and the 12064 before them stay inside the 24000 of the step, so the
    // lane's own next step cannot disturb the result.
    for (int block = 0; block < 180; ++block) {
        rig.renderBlocks();
        const float now = rig.frame().modDisplay.motion2;
        ASSERT_NEAR(now, std::exchange(last, now), 0.01);
    }
    EXPECT_NEAR(last, -0.8, 0.05);
}

TEST(Lanes, TheSecondLaneDrivesTheMorphAndHandsItBack) {
    EngineRig rig({{kParamCrossfader, 0.1}});
    PatchSlot a = rig.patch({{kParamFold, 1}}), b = rig.patch({{kParamFold, 8}});
    a.lanes[kTargetLane].runMode = LaneRunMode::TempoSync;
    b.lanes[kTargetLane].runMode = LaneRunMode::KeyTrigger;  // would stall the lane if its own output chose the side
    rig.startLane(kTargetLane, LaneRunMode::TempoSync, {0.9f, 0.6f});
    rig.engine.setLaneTarget(kTargetLane, static_cast<int>(LaneTarget::Morph));
    rig.loadSides(a, b);

    const auto expectMorphAt = [&](double expected) {
        rig.render(0.2);
        EXPECT_NEAR(rig.frame().knobPositions.fold, expected, 1e-4);
        // The -1 makes the check fail when the engine has reported no crossfader value.
        EXPECT_NEAR(rig.feed->engineChanges[kParamCrossfader].take().value_or(-1.0), expected, 1e-6);
    };
    renderBlockAt(rig, 0.0);
    expectMorphAt(0.9);
    renderBlockAt(rig, 1.0);
    expectMorphAt(0.6);
    rig.engine.lanes().setEnabled(kTargetLane, false);
    expectMorphAt(0.1);
}

TEST(Lanes, ACableAddsTheStepAndOnlyItsOffsetWhileTheStepIsOff) {
    EngineRig rig;
    rig.startLane(kTargetLane, LaneRunMode::TempoSync, {1.0f, 0.0f});
    rig.cable(0, ModSource::Motion2, ModTarget::Fold, 0.5, 0.2);
    renderBlockAt(rig, 0.0);
    EXPECT_NEAR(rig.frame().knobPositions.fold, 0.7, 1e-6);
    EXPECT_TRUE(rig.frame().modDisplay.slots[0].active);
    renderBlockAt(rig, 1.0);
    // An off step adds nothing. Taken as the lowest motion value, -1, it would give 0.5 * -1 + 0.2
    // = -0.3.
    EXPECT_NEAR(rig.frame().knobPositions.fold, 0.2, 1e-6);
    EXPECT_FALSE(rig.frame().modDisplay.slots[0].active);

    rig.set({{kParamMotion2Voice, 1}});
    renderBlockAt(rig, 0.0);
    EXPECT_EQ(rig.frame().knobPositions.fold, 0.0f) << "the voices apply it now";
    EXPECT_EQ(position(rig, kTargetLane), -1);
}

TEST(Lanes, ANoteThatRestartsItsOwnLaneStartsItAtTheFirstStepAlsoWhenItIsDelayed) {
    // Applied to the restart, a delay of three steps would put the lane on step 5.
    for (const int delaySteps : {0, 3}) {
        EngineRig rig({{kParamMotion2Voice, static_cast<int>(VoiceRunMode::Retrig)}});
        rig.startLane(kTargetLane, LaneRunMode::Free, kEightSteps);
        rig.engine.lanes().setSeqDelay(kTargetLane, 0.25f, delaySteps);
        rig.renderBlocks(10);
        rig.noteOn(60);
        rig.renderBlocks();
        EXPECT_EQ(position(rig, kTargetLane), 0) << "delayed by " << delaySteps << " steps";
    }
}

TEST(RatioSteps, TheLaneSetsTheRatioByItsModeAndAmount) {
    struct Case {
        bool absolute;
        float step;
        double amount, expected;
    };
    for (const Case& c :
         {Case{true, 0.8f, 1.0, 8.0}, {true, 0.8f, 0.5, 4.0}, {false, 0.6f, 1.0, 4.0}, {true, 0, 1, 2}}) {
        EngineRig rig({{kParamRatio, 2}});
        rig.startLane(kRatioLane, LaneRunMode::Free, {c.step});
        rig.engine.lanes().ratioModes().absolute.store(c.absolute);
        rig.cable(0, ModSource::Motion1, ModTarget::RatioSteps, c.amount);
        rig.renderBlocks();
        EXPECT_NEAR(shownRatio(rig), c.expected, 1e-4);

        rig.set({{modSlotParams(0).side, static_cast<int>(ModSide::OnlyB)}});
        rig.renderBlocks();
        EXPECT_NEAR(shownRatio(rig), 2.0, 1e-4);
    }
}

void lockToFifths(EngineRig& rig, double fifth) {
    rig.engine.tuning().installScale({.interval = {1.0, fifth}, .count = 2, .mapSize = 2});
    rig.engine.tuning().setRatioLockDegrees(std::array{DegreePick{0, 0}, DegreePick{1, 0}});
    rig.engine.setRatioLocked(true);
}

TEST(RatioSteps, UnderTheLockATieSlidesEvenlyBetweenTwoAllowedRatios) {
    EngineRig rig;
    lockToFifths(rig, 1.5);
    rig.startLane(kRatioLane, LaneRunMode::TempoSync, {0.25f, 0.75f});  // the centres of the two ranks
    rig.engine.setLaneTies(kRatioLane, std::array{true});
    rig.cable(0, ModSource::Motion1, ModTarget::RatioSteps, 1.0);
    renderBlockAt(rig, 0.0);
    EXPECT_NEAR(shownRatio(rig), 1.0, 1e-4);
    rig.renderFrames(12000);
    // The slide is even in pitch and not in ratio, so halfway is about 1.225 and not 1.25.
    EXPECT_NEAR(shownRatio(rig), std::sqrt(1.5), 0.005);
    rig.renderFrames(13000);
    EXPECT_NEAR(shownRatio(rig), 1.5, 1e-4);
}

TEST(RatioSteps, ARetunedLockedRatioSlidesAndArrives) {
    EngineRig rig({{kParamRatio, 3}, {kParamFMIndex, 0.1}});
    lockToFifths(rig, 1.5);

    // The upper sideband lies at (1 + ratio) times the note.
    const auto heardRatio = [&] {
        const Spectrum spectrum(rig.render(0.05).left, EngineRig::kRate);
        const double note = spectrum.peakHz();
        // The window covers the sideband both before and after the retuning, at 4.0 and at 4.4
        // times the note.
        return spectrum.peakHz(3.8 * note, 4.6 * note) / note - 1.0;
    };
    rig.noteOn(60);
    rig.render(0.2);
    EXPECT_NEAR(heardRatio(), 3.0, 0.02);

    // Ratio 3.0 is the 1.5 an octave up, so 1.7 moves it to 3.4. heardRatio plays 0.05 s itself,
    // so the next reading covers the time from 0.05 to 0.1 s after the change.
    rig.engine.tuning().installScale({.interval = {1.0, 1.7}, .count = 2, .mapSize = 2});
    rig.render(0.05);
    const double underWay = heardRatio();
    EXPECT_GT(underWay, 3.1);
    EXPECT_LT(underWay, 3.3);
    rig.render(1.5);
    EXPECT_NEAR(heardRatio(), 3.4, 0.02);
}

TEST(Lanes, NumbersThatMakeNoSenseBecomeDefaultsOrLimits) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    EngineRig rig;
    LaneSettings& lanes = rig.engine.lanes();
    rig.startLane(kRatioLane, LaneRunMode::TempoSync, {kNan, 1e30f, -4.0f});
    lanes.setSeqDelay(kRatioLane, 1e30f, 1000);
    lanes.setSeqDelay(kTargetLane, kNan, -1000);
    lanes.storeSeqFreeRate(kRatioLane, kNan);
    lanes.setSeqRunMode(7, 1);
    renderBlockAt(rig, 4e9);

    EXPECT_EQ(lanes.pattern(kRatioLane).steps, (std::array<float, kMaxLaneSteps>{0, 1, 0}));
    EXPECT_EQ(lanes.timing(kRatioLane).delay, 32.0f);
    EXPECT_EQ(lanes.timing(kRatioLane).delayMul, 64);
    EXPECT_EQ(lanes.timing(kRatioLane).storedRate, 1.0f);
    EXPECT_EQ(lanes.timing(kTargetLane).delay, 0.0f);
    // 4e9 does not fit a 32-bit int, so the beats have to be counted in a wider type. Less the
    // delay of 2048 beats they are 3999997952, which leaves step 2.
    EXPECT_EQ(position(rig), (4'000'000'000 - 32 * 64) % 3);

    PatchSlot side = rig.patch();
    side.lanes[kRatioLane] = {true, 99, {kNan, 1e30f}, {}, false, kNan, LaneRunMode::TempoSync, 99, 1e30f, -1000};
    rig.loadSides(side, side);
    renderBlockAt(rig, 4e9);
    // The comparison below would fail if a NaN were left in place, since NaN does not even equal
    // itself.
    const PatchLane playable{true, 8, {0, 1}, {}, false, 1.0f, LaneRunMode::TempoSync, 18, 32.0f, -64};
    EXPECT_EQ(rig.engine.snapshots().getSnapshot(kSideA).value().lanes[kRatioLane], playable);
}

}  // namespace
}  // namespace virela::test

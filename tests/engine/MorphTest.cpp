/*
 * Checks how two loaded sides blend under the crossfader and how changes made while they sound are
 * written back into them. The tests load a side A and a side B, move the fader, change a parameter
 * as the editor or as the host would, and then compare the value on display with the values stored
 * in the sides. Changes may be taken in by a rendered block or by applyPendingParams, so many
 * tests depend on exactly when blocks run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

// The display gives a knob position from 0 to 1, which is turned back into Hz: 0.5 is 20 *
// 1000^0.5 = 632 Hz.
double shownCutoff(EngineRig& rig) { return 20.0 * std::pow(1000.0, rig.frame().knobPositions.cutoffA); }
// The fold knob is linear from 1 to 8, so 0.5 stands for 4.5.
double shownFold(EngineRig& rig) { return 1.0 + 7.0 * rig.frame().knobPositions.fold; }

// Takes in pending changes first, so that an edit shows up here even when no block has run since.
// Both the snapshot and its value have to exist, or value() throws.
double sideValue(EngineRig& rig, int side, int param) {
    rig.engine.snapshots().applyPendingParams();
    return rig.engine.snapshots().getSnapshot(side).value().value[param];
}

// A quarter of a second is some twenty time constants of the smoothing, so the fader has come to
// rest on return.
void moveFader(EngineRig& rig, double position) {
    rig.edit(kParamCrossfader, position);
    rig.render(0.25);
}

// The host's counterpart of EngineRig::edit: the value goes in the same way but is marked as a
// host change.
void automate(EngineRig& rig, int param, double value) {
    rig.engine.setParam(param, value);
    rig.engine.snapshots().markHostParamChange(param);
}

TEST(Morph, EachClassOfParameterSoundsAsItsRuleSays) {
    struct Case {
        int param;
        double a, b, fader, expected;
    };
    // Linear: 0.2 + 0.25 * 0.4 = 0.3. Geometric: 100 * 16^0.25 = 200. A discrete value changes
    // over exactly at 0.5, and the voice count ignores both sides.
    for (const Case& c : {Case{kParamGain, 0.2, 0.6, 0.25, 0.3},            // linear
                          Case{kParamCutoffA, 100, 1600, 0.25, 200},        // geometric
                          Case{kParamOctave, -1, 1, 0.49, -1},              // discrete
                          Case{kParamOctave, -1, 1, 0.5, 1},                //
                          Case{kParamVoiceCount, 1, 2, 0.75, kMaxVoices}})  // not morphed
    {
        EngineRig morphed({{kParamCrossfader, c.fader}});
        morphed.loadSides(morphed.patch({{c.param, c.a}}), morphed.patch({{c.param, c.b}}));
        // The reference is an engine without sides whose parameter is simply set to the expected
        // value.
        EngineRig plain({{c.param, c.expected}});
        morphed.render(0.2);
        plain.render(0.2);
        const Stereo expected = plain.play(69);
        // Two silent renders would agree as well, so the note must be audible.
        ASSERT_GT(rms(expected.left), 1e-3);
        EXPECT_LT(differenceDb(morphed.play(69).left, expected.left), -60.0) << paramKeys[c.param];
    }
}

TEST(Morph, DifferingFilterModesCrossfade) {
    const auto level = [](double fader) {
        EngineRig rig({{kParamCrossfader, fader}});
        rig.loadSides(rig.patch({{kParamFilterModeA, 0}}), rig.patch({{kParamFilterModeA, 2}}));
        return rms(rig.play(69).left);
    };
    // With the cutoff wide open, only the low-pass of side A lets the note through.
    const double lowPass = level(0.0);
    EXPECT_LT(level(1.0), 0.1 * lowPass);
    // At 0.4 and 0.6 both modes sound together, so neither level may equal that of an end, as it
    // would if the mode switched at the middle.
    EXPECT_LT(level(0.4), 0.9 * lowPass);
    EXPECT_GT(level(0.6), 0.3 * lowPass);
}

TEST(Morph, SmallMovesGlideWhileLargeMovesAndLoadsJump) {
    EngineRig rig;
    // The sides lie at the ends of the fold's range, so the knob position on display equals the
    // position of the fader.
    rig.loadSides(rig.patch({{kParamFold, 1}}), rig.patch({{kParamFold, 8}}));
    moveFader(rig, 0.1);

    rig.edit(kParamCrossfader, 0.3);
    rig.renderBlocks(9);  // 12 ms, the smoothing's time constant
    // After one time constant 1/e of the step from 0.1 to 0.3 remains: 0.3 - 0.0736 = 0.226.
    EXPECT_NEAR(rig.frame().knobPositions.fold, 0.3 - 0.2 / std::exp(1.0), 0.002);

    rig.edit(kParamCrossfader, 0.9);
    rig.renderBlocks();
    EXPECT_NEAR(rig.frame().knobPositions.fold, 0.9, 1e-6);

    // This step is small enough to glide, and only the new load epoch makes it jump.
    rig.edit(kParamCrossfader, 0.8);
    rig.engine.advanceLoadEpoch();
    rig.renderBlocks();
    EXPECT_NEAR(rig.frame().knobPositions.fold, 0.8, 1e-6);
}

TEST(Morph, AnEditIsCapturedSoThatTheSoundStaysAtTheEditedValue) {
    struct Case {
        double fader, a, b, edit, newA, newB;
    };
    // The cutoff morphs geometrically, so an edit scales both sides alike. 1000 and 4000 sound as
    // 2000, and an edit to 3000 scales them by 1.5 to 1500 and 6000. In the second case a factor
    // of 2.5 would take B to 40000; it stops at 20000, and A has to become 10000^2 / 20000 = 5000
    // to keep the sound at 10000.
    for (const bool byHost : {false, true})
        for (const Case& c : {Case{0.5, 1000, 4000, 3000, 1500, 6000},     // both ends move
                              Case{0.5, 1000, 16000, 10000, 5000, 20000},  // until one meets the range
                              Case{0.5, 2000, 2000, 3000, 3000, 3000},     // sides that agreed still do
                              Case{0.0, 1000, 4000, 3000, 3000, 4000},     // at an end, only that side
                              Case{1.0, 1000, 4000, 3000, 1000, 3000}}) {
            SCOPED_TRACE(testing::Message() << "host " << byHost << ", fader " << c.fader << ", B " << c.b);
            EngineRig rig;
            rig.loadSides(rig.patch({{kParamCutoffA, c.a}}), rig.patch({{kParamCutoffA, c.b}}));
            moveFader(rig, c.fader);
            byHost ? automate(rig, kParamCutoffA, c.edit) : rig.edit(kParamCutoffA, c.edit);
            rig.render(0.1);

            EXPECT_NEAR(shownCutoff(rig), c.edit, 1.0);
            EXPECT_NEAR(sideValue(rig, kSideA, kParamCutoffA), c.newA, 0.01);
            EXPECT_NEAR(sideValue(rig, kSideB, kParamCutoffA), c.newB, 0.01);
            // Moving the fader makes the morph compute anew from the stored sides, which shows
            // that the engine sounds the same B that it reports.
            moveFader(rig, 1.0);
            EXPECT_NEAR(shownCutoff(rig), c.newB, 1.0);
        }
}

TEST(Morph, ADiscreteEditGoesToTheNearerSide) {
    EngineRig rig;
    rig.loadSides(rig.patch({{kParamOctave, 0}}), rig.patch({{kParamOctave, 1}}));
    moveFader(rig, 0.3);
    // At 0.3 side A is nearer, so it takes the -1, and key 69 drops from 440 to 220 Hz.
    rig.edit(kParamOctave, -1);
    EXPECT_NEAR(cents(rig.pitchOf(rig.play(69)), 220.0), 0.0, 10.0);
    EXPECT_EQ(sideValue(rig, kSideA, kParamOctave), -1);
    EXPECT_EQ(sideValue(rig, kSideB, kParamOctave), 1);
}

TEST(Morph, AnEditWhileTheFaderGlidesIsSolvedForWhereTheMorphIs) {
    EngineRig rig;
    rig.loadSides(rig.patch({{kParamFold, 2}}), rig.patch({{kParamFold, 6}}));
    moveFader(rig, 0.3);
    // This step glides, so the morph is still near 0.3 when the fold is edited. Solving for the
    // fader's target of 0.5 would give sides of 2.5 and 6.5, which after one block would sound at
    // about 3.8 instead of 4.5.
    rig.edit(kParamCrossfader, 0.5);
    rig.edit(kParamFold, 4.5);
    rig.renderBlocks();
    EXPECT_NEAR(shownFold(rig), 4.5, 1e-5);

    // What is saved and what the page is told are the sides that sound.
    const double a = sideValue(rig, kSideA, kParamFold);
    EXPECT_TRUE(rig.engine.snapshots().takeSnapshotPushWanted());
    EXPECT_EQ(rig.engine.snapshots().takeSnapshotMirror(kSideA, kParamFold), a);
    moveFader(rig, 0.0);
    EXPECT_NEAR(shownFold(rig), a, 1e-5);
}

TEST(Morph, EditsBeforeTheFirstBlockReachTheSideThatTheFaderWasOn) {
    for (const bool processing : {false, true}) {
        EngineRig rig;
        rig.engine.setProcessing(processing);
        rig.loadSides(rig.patch({{kParamFold, 2}}), rig.patch({{kParamFold, 6}}));
        // The order matters: the fold is edited while the fader is at A, and the fader moves to B
        // before any block has run. Capturing by the final position would put the 3 into the wrong
        // side.
        rig.edit(kParamFold, 3);
        rig.edit(kParamCrossfader, 1);
        EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 3);

        rig.engine.setProcessing(true);
        rig.renderBlocks();
        EXPECT_NEAR(shownFold(rig), 6, 1e-5);
        moveFader(rig, 0);
        EXPECT_NEAR(shownFold(rig), 3, 1e-5);
    }
}

TEST(Morph, AnEditRightAfterOneSideIsInstalledIsCapturedOnlyOnce) {
    struct Case {
        double a, b, newA, newB;
    };
    for (const int installed : {kSideA, kSideB})
        for (const Case& c : {Case{3, 3, 5, 5}, Case{2, 6, 3, 7}}) {
            SCOPED_TRACE(testing::Message() << "side " << installed << ", B " << c.b);
            EngineRig rig({{kParamCrossfader, 0.5}});
            const SidePair sides{rig.patch({{kParamFold, c.a}}), rig.patch({{kParamFold, c.b}})};
            rig.loadSides(sides[kSideA], sides[kSideB]);
            rig.renderBlocks();
            // Installs the same side again just before the edit, without a block in between.
            rig.engine.snapshots().loadSnapshot(installed, sides[installed]);
            rig.edit(kParamFold, 5);
            rig.renderBlocks();

            for (const auto& [side, expected] : {std::pair{kSideA, c.newA}, {kSideB, c.newB}}) {
                EXPECT_NEAR(sideValue(rig, side, kParamFold), expected, 1e-5);
                moveFader(rig, side);
                EXPECT_NEAR(shownFold(rig), expected, 1e-5);
            }
        }
}

TEST(Morph, ABlockThatIsUnderWayDuringAnInstallLeavesTheNewSideAlone) {
    EngineRig rig;
    Snapshots& snapshots = rig.engine.snapshots();
    rig.loadSides(rig.patch({{kParamFold, 2}}), rig.patch({{kParamFold, 6}}));
    rig.renderBlocks();

    // No block runs between this install and the capture below, so the capture still works with
    // the sides from the last block.
    snapshots.loadSnapshot(kSideA, rig.patch({{kParamFold, 5}}));
    automate(rig, kParamFold, 3);
    snapshots.captureChangedFields(0.0);  // into the side that it collected before
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 5);
    rig.renderBlocks();
    // A later block must not bring the old change back either.
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 5);
}

TEST(Morph, EarlierAutomationNeverOverwritesALaterInstallOrEdit) {
    EngineRig rig;
    rig.loadSides(rig.patch({{kParamFold, 2}}), rig.patch({{kParamFold, 6}}));
    automate(rig, kParamFold, 3);
    rig.renderBlocks();
    // This change is still waiting when the install comes, and the later install wins.
    automate(rig, kParamFold, 4);
    rig.engine.snapshots().loadSnapshot(kSideA, rig.patch({{kParamFold, 5}}));
    rig.renderBlocks();
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 5);
    EXPECT_NEAR(shownFold(rig), 5, 1e-5);

    automate(rig, kParamFold, 3);
    rig.renderBlocks();
    // Here the automation has already been taken in by a block, and the edit must replace it.
    rig.edit(kParamFold, 7);
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 7);
}

TEST(Morph, AnEditWithOneSideLoadedWaitsForTheOther) {
    EngineRig rig;
    rig.engine.snapshots().loadSnapshot(kSideA, rig.patch({{kParamFold, 2}}));
    rig.edit(kParamFold, 3);
    rig.renderBlocks();
    // The edit sounds at once but is not yet written into side A, because there is no pair to
    // solve for.
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 2);
    EXPECT_NEAR(shownFold(rig), 3, 1e-5);

    rig.engine.snapshots().loadSnapshot(kSideB, rig.patch({{kParamFold, 6}}));
    rig.renderBlocks();
    EXPECT_EQ(sideValue(rig, kSideA, kParamFold), 3);
    EXPECT_EQ(sideValue(rig, kSideB, kParamFold), 6);
    EXPECT_NEAR(shownFold(rig), 3, 1e-5);
    // The page kept side A as it was captured, and is told what completing the pair wrote into it.
    EXPECT_TRUE(rig.engine.snapshots().takeSnapshotPushWanted());
    EXPECT_EQ(rig.engine.snapshots().takeSnapshotMirror(kSideA, kParamFold), 3.0);
    // Side B is unchanged since it was loaded, so there is nothing to tell about it.
    EXPECT_EQ(rig.engine.snapshots().takeSnapshotMirror(kSideB, kParamFold), std::nullopt);
}

TEST(Morph, AHostChangeWithoutBlocksTellsThePageOnlyWhatMoved) {
    EngineRig rig;
    Snapshots& snapshots = rig.engine.snapshots();
    // Without processing no block takes in the host's changes, so applyPendingParams has to do it.
    rig.engine.setProcessing(false);
    rig.loadSides(rig.patch({{kParamFold, 2}}), rig.patch({{kParamFold, 6}}));
    // The fader is at A, where the fold is already 2, so this change moves nothing and must not
    // cause a push.
    automate(rig, kParamFold, 2);
    snapshots.applyPendingParams();
    EXPECT_FALSE(snapshots.takeSnapshotPushWanted());

    const std::uint64_t before = snapshots.newestGeneration(kSideA);
    automate(rig, kParamFold, 3);
    snapshots.applyPendingParams();
    EXPECT_TRUE(snapshots.takeSnapshotPushWanted());
    EXPECT_EQ(snapshots.takeSnapshotMirror(kSideA, kParamFold), 3.0);
    EXPECT_EQ(snapshots.takeSnapshotMirror(kSideB, kParamFold), std::nullopt);
    // A changed side also gets a higher generation.
    EXPECT_GT(snapshots.newestGeneration(kSideA), before);
}

TEST(Morph, LaneSettingsAndFilterLocksAreCapturedIntoTheNearerSide) {
    EngineRig rig({{kParamCrossfader, 1}});
    SynthEngine& engine = rig.engine;
    // Taken before the edits, so it can serve at the end as proof that side A was left alone.
    const PatchSlot blank = rig.patch();
    rig.loadSides(blank, blank);
    rig.renderBlocks();

    const auto edited = [&](int field) { engine.snapshots().markMorphDirty(field); };
    // Each setter runs before its field is marked, so the new value is in place by the time of the
    // mark. The three calls at the end need no mark from the test.
    engine.setFilterLock(1, true), edited(kFieldFilterLock + 1);
    engine.lanes().storeSeqFreeRate(1, 3.0f), edited(kFieldLaneRate + 1);
    engine.lanes().setSeqRunMode(1, 3), edited(kFieldLaneRunMode + 1);
    engine.lanes().setSeqSyncDiv(1, 4), edited(kFieldLaneSyncDiv + 1);
    engine.lanes().setSeqDelay(1, 0.5f, -2), edited(kFieldLaneDelay + 1);
    engine.editLaneSteps(1, std::array{0.25f, 0.75f});
    engine.editLaneTies(1, std::array{false, true});
    engine.setLaneTarget(1, 2);

    // Nothing is rendered or applied between the edits and this read, so the snapshot must already
    // hold them.
    const PatchSlot b = engine.snapshots().getSnapshot(kSideB).value();
    const PatchLane expected{true, 2, {0.25f, 0.75f}, {false, true}, false, 3.0f, LaneRunMode::TempoSync, 4, 0.5f, -2};
    EXPECT_EQ(b.lanes[1], expected);
    EXPECT_EQ(b.lanes[0], PatchLane{});
    EXPECT_EQ(b.lane1Target, LaneTarget::CutoffA);
    // A lock that nobody touched stays unset, which is not the same as false.
    EXPECT_EQ(b.filterLock, (std::array<std::optional<bool>, 2>{std::nullopt, true}));
    EXPECT_EQ(engine.snapshots().getSnapshot(kSideA), blank);
}

}  // namespace
}  // namespace virela::test

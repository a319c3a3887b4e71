/*
 * Runs edits through one rig per test and checks how they are gathered into undo steps, what a
 * step restores and what it leaves alone. Edits reach the history through gestures, commands and
 * patch loads, and become a step once a gesture ends or a pause is long enough, provided that the
 * state really differs. The StateComparison tests cover the functions that decide this difference:
 * stateBlobsEqual and stateDocsEqual ignore the editor's look and echoes of pushed values, and
 * stateBlobsAlike also forgives rounding in a whole blob.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/undo/StateComparison.h"
#include "tests/plugin/CoreRig.h"
#include "tests/support/SavedData.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Step = UndoHistory::Step;

// The rig is a member, so loops inside one test carry its state and history from round to round.
struct Undo : testing::Test {
    // Steps until the history refuses, so it leaves the rig at that end and returns how many steps
    // there were.
    int stepAll(Step step) {
        int count = 0;
        while (rig.undo().undoRedo(step)) ++count;
        return count;
    }
    // A whole gesture around one turn, which makes a step of its own without any wait.
    void drag(int index, double plain) {
        rig.gesture([&] { rig.turnKnob(index, plain); });
    }
    // Rewrites one member of the page's document and stores the whole again, so the other members
    // stay as they were.
    void setUi(const char* key, const char* text) {
        JsonPtr document = parseJson(rig.core().state.uiState());
        setJsonMember(document.get(), key, cJSON_CreateString(text));
        rig.core().state.storeUiState(std::move(document));
    }
    // Gives JSON text, so a string comes back with its quotes.
    std::string ui(const char* key) { return printJson(jsonMember(rig.stateJson().get(), key)); }

    CoreRig rig;
};

TEST_F(Undo, AnyRunOfEditsUndoesToItsStartAndRedoesToItsEnd) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 1 to 3 run inactive. The rig is shared, so it stays active for seeds 5 and 6 as
        // well.
        if (seed == 4) rig.activate();
        // Drops the steps of the previous seed; otherwise undoing everything would run past this
        // seed's start.
        rig.undo().hostLoaded();
        const std::string start = rig.save();
        std::mt19937 random(seed);
        for (int edit = 0; edit < 30; ++edit) {
            if (edit == 12)
                rig.loadPatch(patchWith({{"crossfader", "0.4"}}));
            else
                editAtRandom(rig, random);
            if (seed >= 4) rig.process(128);
            // Pauses of 0 to 399 ms fall on both sides of the 200 ms limit, so some edits merge
            // and the exact number of steps is unknown. That is why only a lower bound is checked
            // below.
            rig.wait(static_cast<int>(random() % 400));
        }
        const std::string end = rig.save();
        // If the run had changed nothing, coming back to the start would prove nothing.
        ASSERT_FALSE(stateBlobsEqual(start, end));

        const int steps = stepAll(Step::Undo);
        EXPECT_GT(steps, 10);
        EXPECT_TRUE(stateBlobsEqual(rig.save(), start));
        EXPECT_TRUE(!rig.canUndo && rig.canRedo);
        // Redo must take as many steps as undo did, so no step is lost or split on the way back.
        EXPECT_EQ(stepAll(Step::Redo), steps);
        EXPECT_TRUE(stateBlobsEqual(rig.save(), end));
        EXPECT_TRUE(rig.canUndo && !rig.canRedo);
    }
}

TEST_F(Undo, EditsWithinAFifthOfASecondAreOneStep) {
    for (const auto& [pause, steps] : {std::pair{150, 1}, {250, 2}}) {
        rig.turnKnob(kParamFold, 4.0);
        rig.wait(pause);
        rig.turnKnob(kParamFold, 5.0);
        EXPECT_EQ(stepAll(Step::Undo), steps);

        // Two different settings merge just like two turns of one knob: the pause decides, not
        // what was edited.
        rig.command([&] { rig.engine().setGlideSmooth(true); });
        rig.wait(pause);
        rig.command([&] { rig.engine().setRatioLocked(true); });
        EXPECT_EQ(stepAll(Step::Undo), steps);
    }
}

TEST_F(Undo, ItKeeps64StepsAndANewEditEndsRedo) {
    for (int edit = 1; edit <= 66; ++edit) drag(kParamGlide, edit);
    // Of 66 drags the oldest two have dropped out, so undoing 64 stops at the value of the second
    // drag, 2.0.
    EXPECT_EQ(stepAll(Step::Undo), 64);
    EXPECT_EQ(rig.param(kParamGlide), 2.0);
    drag(kParamFold, 4.0);
    EXPECT_EQ(stepAll(Step::Redo), 0);
}

TEST_F(Undo, RedoIsOfferedOnlyWhileItCanStep) {
    drag(kParamFold, 4.0);
    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    EXPECT_TRUE(rig.canRedo);
    // The new edit is filed before a redo could run, and ends the redo steps.
    drag(kParamGlide, 50.0);
    EXPECT_TRUE(rig.canUndo && !rig.canRedo);
    EXPECT_FALSE(rig.undo().undoRedo(Step::Redo));

    // An edit that comes back to where it was leaves the redo steps, and offers them again.
    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    rig.command([&] { rig.engine().setRatioLocked(true); });
    EXPECT_FALSE(rig.canRedo);
    // Shorter than the 200 ms limit, so both commands fall into one pending edit whose net change
    // is nothing.
    rig.wait(100);
    rig.command([&] { rig.engine().setRatioLocked(false); });
    // Files the pending edit at once instead of waiting for the pause to run out.
    rig.undo().commitUndoableChange();
    EXPECT_TRUE(rig.canRedo);
    EXPECT_TRUE(rig.undo().undoRedo(Step::Redo));
}

TEST_F(Undo, AKnobThatReturnsLeavesNoStepAndNoTrace) {
    rig.engine().setParam(kParamCrossfader, 0.5);
    const std::string before = rig.save();
    // What plays, and what the page shows and sends back: the blend of the sides, which moves by equal ratios.
    const double cutoff = std::sqrt(rig.side(kSideA).value[kParamCutoffA] * rig.side(kSideB).value[kParamCutoffA]);
    rig.gesture([&] {
        rig.turnKnob(kParamCutoffA, 12000.0);  // short of where either side would stop at the top
        // Off by 0.001, as a value sent back by the page may be. It must still count as a return,
        // and the save must equal the earlier one exactly, so the remainder may not stay in the
        // sides.
        rig.turnKnob(kParamCutoffA, cutoff + 0.001);
    });
    EXPECT_TRUE(stateBlobsEqual(rig.save(), before));
    EXPECT_FALSE(rig.canUndo);

    // The same return without a gesture: both turns fall within one pause and cancel out before
    // the edit is filed.
    rig.turnKnob(kParamGlide, 100.0);
    rig.turnKnob(kParamGlide, 0.0);
    rig.wait(200);
    EXPECT_FALSE(rig.canUndo);
    // A change that came to nothing must not make the host believe the project needs saving.
    EXPECT_EQ(rig.host.dirtyMarks, 0);

    // The knob returns, but a command inside the same gesture changed something else. The lock
    // must survive and the gesture must still make a step.
    rig.gesture([&] {
        rig.turnKnob(kParamCutoffA, cutoff);
        rig.command([&] { rig.engine().setRatioLocked(true); });
    });
    EXPECT_TRUE(rig.engine().flags().ratioLocked.load());
    EXPECT_TRUE(rig.canUndo);
}

TEST_F(Undo, AutomatedValuesStayAndTheHostHearsOfTheRest) {
    rig.activate();
    drag(kParamFold, 4.0);
    // The automation comes after the drag, so a plain return to the earlier state would also take
    // back the cutoff.
    rig.process(2048, {automation(kParamCutoffA, 900.0)});
    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    // Changes reach the host as output events of a processed block, so one has to run before the
    // events are read.
    rig.process(64);

    EXPECT_EQ(rig.param(kParamFold), 1.8);
    EXPECT_NEAR(rig.param(kParamCutoffA), 900.0, 1e-9);
    EXPECT_NEAR(rig.side(kSideA).value[kParamCutoffA], 900.0, 1e-9);
    // Only the fold is reported, since the host set the cutoff itself. The flag tells the host not
    // to record the change as automation.
    ASSERT_EQ(rig.output.events().size(), 1u);
    EXPECT_EQ(rig.output.events()[0].value.param_id, clap_id{kParamFold});
    EXPECT_EQ(rig.output.events()[0].header.flags, CLAP_EVENT_DONT_RECORD);
    EXPECT_EQ(rig.fullPushes, 1);
}

TEST_F(Undo, TheLookStaysAndOnlyUndoingAPresetBringsItsNameBack) {
    rig.loadPatch(patchWith({{"params", R"({"fold":3})"}, {"uiState", R"({"presetName":"bell","theme":"a"})"}}));
    drag(kParamFold, 4.0);
    setUi("theme", "b");
    setUi("presetName", "my bell");
    rig.core().state.editorSize().width = 1000;

    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    // The first undo takes back the drag alone: the renamed preset and the new theme were no steps
    // and stay.
    EXPECT_EQ(ui("presetName") + ui("presetModified") + ui("theme"), R"("my bell"true"b")");
    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    // The second undo takes back the preset load, so the name from before it returns, while the
    // theme stays.
    EXPECT_EQ(ui("presetName") + ui("presetModified") + ui("theme"), R"("init"false"b")");
    EXPECT_EQ(rig.core().state.editorSize().width, 1000);
}

// Each load counts itself in the view state, but loading the preset that is already there changes nothing to undo.
TEST_F(Undo, LoadingTheSamePresetAgainIsNoStep) {
    // Waits past the 200 ms limit, so two loads cannot pass as one step merely by being close
    // together.
    const auto load = [&](int generation) {
        rig.loadPatch(patchWith({{"gen", std::to_string(generation)}, {"params", R"({"fold":3})"}}));
        rig.wait(400);
    };
    const double fold = rig.param(kParamFold);
    load(1);
    load(2);
    // Only the first load changed the sound; the second differs in gen alone.
    EXPECT_EQ(stepAll(Step::Undo), 1);
    EXPECT_NEAR(rig.param(kParamFold), fold, 1e-9);
}

TEST_F(Undo, TheFirstSampleCanBeTakenAwayAgain) {
    const TempFolder folder;
    rig.command([&] { rig.engine().samples().loadSample(folder.write("saw.wav", sawWavFile(100))); });
    ASSERT_TRUE(rig.undo().undoRedo(Step::Undo));
    // Undo really removes the sample, unlike a host's load of a state without one, which keeps the
    // sample that is there.
    EXPECT_EQ(rig.engine().samples().status(), SampleStatus::None);
    ASSERT_TRUE(rig.undo().undoRedo(Step::Redo));
    EXPECT_EQ(rig.engine().samples().status(), SampleStatus::Loaded);
}

// An empty command marks nothing. In round one the drags to 3.1 and 4.1 share the first mark;
// after hostSaved, those to 3.2 and 4.2 share the second.
TEST_F(Undo, TheHostHearsOfTheFirstChangeAfterEachSave) {
    rig.command([] {});
    for (const int marks : {1, 2}) {
        rig.wait(300);
        EXPECT_EQ(rig.host.dirtyMarks, marks - 1);
        for (const double fold : {3.0, 4.0}) {
            drag(kParamFold, fold + marks / 10.0);
            rig.wait(1);
            EXPECT_EQ(rig.host.dirtyMarks, marks);
        }
        rig.undo().hostSaved();
    }
}

TEST(StateComparison, BlobsDifferByTheirSoundAlone) {
    const auto blob = [](const std::string& json) { return blobHead(12, 303, {}, json) + kitHead(36, 0); };
    // The theme holds an escaped quote and a brace, so skipping its value must respect string
    // escapes. __seq sits one level down and is ignored there too.
    const std::string base = blob(R"({"theme":"a\"}","s":{"__seq":9},"windowWidth":840,"fold":1})");
    EXPECT_TRUE(stateBlobsEqual(base, blob(R"({"theme":null,"s":{"__seq":1e+15},"windowWidth":1344,"fold":1})")));
    EXPECT_FALSE(stateBlobsEqual(base, blob(R"({"theme":"a\"}","s":{"__seq":9},"windowWidth":840,"fold":2})")));
    // A single extra byte after the JSON counts as a difference.
    EXPECT_FALSE(stateBlobsEqual(base, base + u8(0)));
}

TEST(StateComparison, ThePagesEchoOfAPushedValueIsNoEdit) {
    PushedSnapshotParams pushed;
    const char* before = R"({"snapshotA":{"fold":1},"snapshotB":{"fold":1,"__exact":1},"x":1})";
    EXPECT_FALSE(
        stateDocsEqual(before, R"({"snapshotA":{"fold":1},"snapshotB":{"fold":2,"__exact":2},"x":1})", pushed));
    // Side A's values take the indices from 0 and side B's those from kParamCount, so this excuses
    // the fold of side B alone.
    pushed.set(kParamCount + kParamFold);
    EXPECT_TRUE(stateDocsEqual(before, R"({"snapshotA":{"fold":1},"snapshotB":{"fold":2,"__exact":2},"x":1})", pushed));
    // The same parameter on side A was not pushed, so its change is still an edit.
    EXPECT_FALSE(
        stateDocsEqual(before, R"({"snapshotA":{"fold":2},"snapshotB":{"fold":1,"__exact":1},"x":1})", pushed));
    // A push excuses its own value only; the lost member x is an edit.
    EXPECT_FALSE(stateDocsEqual(before, R"({"snapshotA":{"fold":1},"snapshotB":{"fold":1,"__exact":1}})", pushed));
}

// The page keeps a side's LFO values as its LFO settings, where the plug-in's pushes of them land; its own LFO
// settings, the blend of its sides, follow them.
TEST(StateComparison, ThePagesEchoOfAPushedLfoValueIsNoEdit) {
    const auto state = [](double ownRate, double rateA, double slewA) {
        return R"({"lfo1":{"rate":)" + std::to_string(ownRate) +
               R"(,"enabled":true},"snapshotA":{"fold":1,"_lfo1":{"rate":)" + std::to_string(rateA) + R"(,"slew":)" +
               std::to_string(slewA) + "}}}";
    };
    const std::string before = state(0.5, 0.55, 0.2);
    PushedSnapshotParams pushed;
    EXPECT_FALSE(stateDocsEqual(before, state(0.51, 0.56, 0.2), pushed));
    pushed.set(kParamCount + kParamLfo1Rate);  // side B's
    // Side B's push does not excuse side A's rate.
    EXPECT_FALSE(stateDocsEqual(before, state(0.5, 0.56, 0.2), pushed));
    // The page's own rate blends both sides, so a push to either one may move it.
    EXPECT_TRUE(stateDocsEqual(before, state(0.51, 0.55, 0.2), pushed));
    pushed.set(kParamLfo1Rate);
    EXPECT_TRUE(stateDocsEqual(before, state(0.51, 0.56, 0.2), pushed));
    // Slew was not pushed, though it sits beside the rate that was.
    EXPECT_FALSE(stateDocsEqual(before, state(0.51, 0.56, 0.3), pushed));
    EXPECT_FALSE(stateDocsEqual(
        before, R"({"lfo1":{"rate":0.5,"enabled":false},"snapshotA":{"fold":1,"_lfo1":{"rate":0.55,"slew":0.2}}})",
        pushed));
    EXPECT_FALSE(stateDocsEqual(
        before, R"({"lfo2":{"rate":0.5,"enabled":true},"snapshotA":{"fold":1,"_lfo1":{"rate":0.55,"slew":0.2}}})",
        pushed));
}

// The page prints a side's values in full after an edit and to six decimals after a load, and float lanes come back
// from the plug-in rounded to single precision. It also counts loads, even of the preset that is already there.
TEST(StateComparison, RoundingAndTheCountOfLoadsAreNoEdit) {
    const PushedSnapshotParams nothingPushed;
    const struct {
        const char* before;
        const char* after;
        bool edited;
    } cases[] = {
        {R"({"snapshotA":{"glide":0.20056816027499996}})", R"({"snapshotA":{"glide":0.200568160275}})", false},
        {R"({"lfo1":{"rate":0.278595615178}})", R"({"lfo1":{"rate":0.278596}})", false},
        {R"({"ratioSeq":{"freeRate":13.0728396796,"steps":[0.79]}})",
         R"({"ratioSeq":{"freeRate":13.072839736938477,"steps":[0.790000021457672]}})", false},
        {R"({"lfo1":{"rate":0.2786}})", R"({"lfo1":{"rate":0.2796}})", true},
        {R"({"ratioSeq":{"steps":[0.79]}})", R"({"ratioSeq":{"steps":[0.79,0]}})", true},
        {R"({"lfo1":{"rate":0.2786}})", R"({"lfo1":{"slew":0.2786}})", true},
        {R"({"glideMode":"smooth"})", R"({"glideMode":"steps"})", true},
        {R"({"loadGen":13,"x":1})", R"({"loadGen":14,"x":1})", false},
    };
    // 0.278595615178 against 0.278596 differs by about 4e-7 and passes as rounding; 0.2786 against
    // 0.2796 differs by 0.001 and is an edit. A step added, a member renamed or a text changed is
    // never rounding.
    for (const auto& [before, after, edited] : cases)
        EXPECT_EQ(stateDocsEqual(before, after, nothingPushed), !edited) << after;
}

// What the user can tell apart: plain values to a small part of their range, whether live or in a side's exact copy,
// and every other number to a small part of itself. The page's own copy of a side does not count beside the
// plug-in's, from which the page takes every value back.
TEST(StateComparison, OnlyRoundingIsAlike) {
    const double pixel = paramSpecs[kParamFold].range() / 3600;  // a fine drag's pixel at the largest zoom
    static constexpr const char* pageSide = R"({"fold":0.1142857142857143,"_ratioSeq":{"absDegrees":0,"steps":[0]}})";
    static constexpr const char* roundedPageSide = R"({"fold":0.114285714285714,"_ratioSeq":{"steps":[0]}})";
    // The defaults describe one consistent state, so each case below names only what it changes.
    struct State {
        double fold = 1.8;
        const char* page = pageSide;
        const char* exactFold = "1.8";  // in the plug-in's copy of the side, if there is one
        double laneStep = 0.5;
    };
    const auto blob = [](const State& state) {
        // Without an exactFold the plug-in's copy of the side is left out altogether, and the
        // page's copy is then the only one to compare. So roundedPageSide, which lacks absDegrees,
        // passes in the first case and fails in the last.
        const std::string plugin = state.exactFold ? R"(,"snapshotADsp":{"fold":0.114286,"__exact":{"fold":")" +
                                                         std::string(state.exactFold) + R"("}})"
                                                   : "";
        const std::string json = R"({"snapshotA":)" + std::string(state.page) + plugin + R"(,"seqLive":{"steps":[)" +
                                 std::to_string(state.laneStep) + "]}}";
        return blobHead(12, 303, {{kParamFold, state.fold}}, json) + kitHead(36, 0);
    };
    const struct {
        const char* name;
        State before, after;
        bool alike;
    } cases[] = {
        {"rounded",
         {},
         {.fold = 1.7999999999999998,
          .page = roundedPageSide,
          .exactFold = "1.7999999999999998",
          .laneStep = 0.5000001},
         true},
        {"a pixel live", {}, {.fold = 1.8 + pixel}, false},
        {"a pixel in the side", {}, {.exactFold = "1.802"}, false},
        {"a step of a lane", {}, {.laneStep = 0.51}, false},
        {"the page's side alone", {.exactFold = nullptr}, {.page = roundedPageSide, .exactFold = nullptr}, false},
    };
    for (const auto& [name, before, after, alike] : cases) {
        EXPECT_EQ(stateBlobsAlike(blob(before), blob(after)), alike) << name;
        // The strict comparison must tell every pair apart, even the rounded one, which shows that
        // being alike is the looser test.
        EXPECT_FALSE(stateBlobsEqual(blob(before), blob(after))) << name;
    }
    EXPECT_FALSE(stateBlobsAlike(blob(State{}), blob(State{}) + u8(0)));
}

// An undo keeps the editor's look, so a change of it alone must not offer one.
TEST(StateComparison, TheEditorsLookIsNoEdit) {
    const PushedSnapshotParams nothingPushed;
    const char* before = R"({"theme":"nightshade","x":1,"plateSide":"front","cableView":"all"})";
    EXPECT_TRUE(
        stateDocsEqual(before, R"({"theme":"kinari","x":1,"plateSide":"back","cableView":"none"})", nothingPushed));
    // The theme may change, but x changes with it and is no part of the look.
    EXPECT_FALSE(
        stateDocsEqual(before, R"({"theme":"kinari","x":2,"plateSide":"front","cableView":"all"})", nothingPushed));
    EXPECT_FALSE(stateDocsEqual("", before, nothingPushed));
}

}  // namespace
}  // namespace virela::test

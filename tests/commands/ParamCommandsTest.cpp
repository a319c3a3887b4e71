/*
 * Plays the page's part against a whole plug-in and checks what comes of each message in the
 * scripts sent back, the events the host gets, the parameter values and the saved state. A knob
 * edit is a hold, one or more values and a release, and the undo steps are judged by that bracket.
 * Reading scripts, host events or the dirty mark also empties them, so an earlier read decides
 * what a later one can see. Rigs are built inside the tests, so nothing carries over from one test
 * to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/commands/PageRig.h"

namespace virela::test {
namespace {

using Event = HeadlessInstance::ParamEvent;
using Events = std::vector<Event>;
using enum Event::Type;

TEST(PageStart, ReadyBringsTheWholeStateInOrder) {
    PageRig rig;
    // Posted directly because say would join the answer into one text, and the number and order of
    // the scripts are what is compared here.
    rig.post(pageMessage("__ready", 0));
    const std::vector<std::string> scripts = rig.screen().takeScripts();
    std::vector<std::string> expected{"virelaSeedStatus("};
    // The expected text stops before the value, so the loop pins the order of the keys and leaves
    // their defaults open. The closing quote keeps a longer key with the same beginning from
    // matching.
    for (const std::string key : paramKeys) expected.push_back("virelaSetParam('" + key + "', ");
    for (const char* call :
         {"SnapshotSeq(", "UIState(u)", "MTSStatus(false)", "GardenDegrees(", "LinePattern(null)", "LfoShapes({",
          "SampleState({\"path\":\"\",\"status\":\"none\"})", "Groove(null)", "UndoState(false,false)"})
        expected.push_back(std::string("virelaSet") + call);

    // Stops the test on a different count, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(scripts.size(), expected.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) EXPECT_TRUE(contains(scripts[i], expected[i]));
    EXPECT_TRUE(contains(joined(scripts), "('lfo1Rate', 0.25)"));
    EXPECT_EQ(textAt(rig.stateDocument(), "presetName"), "init");
}

// Follows one drag from hold to release. Two page edits and a refused host value must reach the
// host as one Begin, two Values and one End, and a single undo must go back past both edits.
TEST(PageEdits, AGestureIsOneHostGestureAndOneUndoStep) {
    PageRig rig;
    const double before = rig.value(kParamFold);
    rig.say("__hold", 1);
    EXPECT_TRUE(contains(rig.say("fold", 0.5), "virelaSetUndoState(true,false)"));
    // 4800 frames are 100 ms, well beyond the 25 ms after which a released gesture closes. The
    // list below still has no End, because the hold keeps the gesture open.
    rig.render(4800);
    rig.send(hosting::paramEvent(kParamFold, 0.1));  // refused while the page holds the knob
    // Out of range on purpose: 7.0 is clamped and reaches the host as 1.0.
    rig.say("fold", 7.0);
    rig.say("__hold", 0);
    EXPECT_EQ(rig.takeEvents(), (Events{{Begin, kParamFold}, {Value, kParamFold, 0.5}, {Value, kParamFold, 1.0}}));

    // The gesture stays open for 25 ms after the last edit, which are 1200 frames.
    rig.render(1024);
    // 1024 frames are still short of 1200. The next 512 make 1536, so the End falls within that
    // render.
    EXPECT_EQ(rig.takeEvents(), Events{});
    rig.render(512);
    EXPECT_EQ(rig.takeEvents(), (Events{{End, kParamFold}}));
    EXPECT_EQ(rig.value(kParamFold), 1.0);
    EXPECT_TRUE(rig.takeDirty());

    EXPECT_TRUE(contains(rig.say("__undo", 1), "virelaSetUndoState(false,true)"));
    EXPECT_EQ(rig.value(kParamFold), before);
    rig.say("__redo", 1);
    EXPECT_EQ(rig.value(kParamFold), 1.0);
}

// The page holds back the plug-in's reports of what it sent after a step until the step's end arrives.
TEST(PageEdits, EveryUndoAndRedoEndsItsAnswerWithTheStepsEndTakenOrNot) {
    PageRig rig;
    rig.say("__hold", 1);
    rig.say("fold", 0.5);
    rig.say("__hold", 0);
    // One step exists, so the second undo and the second redo find nothing to do. They must still
    // answer with the end marker, or the page would go on holding reports back.
    for (const char* step : {"__undo", "__undo", "__redo", "__redo"}) {
        rig.screen().takeScripts();
        rig.post(pageMessage(step, 1));
        const std::vector<std::string> scripts = rig.screen().takeScripts();
        ASSERT_FALSE(scripts.empty()) << step;
        EXPECT_TRUE(contains(scripts.back(), "virelaHistoryStepDone()")) << step;
        // The marker has to be last and single: a report sent after it would no longer be held
        // back by the page.
        EXPECT_FALSE(contains(joined({scripts.begin(), scripts.end() - 1}), "virelaHistoryStepDone")) << step;
    }
}

// A gesture that returns to its start is dropped, unless a command inside it changed something.
// The third case sends the lock's present value, which must count as no change.
TEST(PageEdits, AGestureThatComesBackLeavesNoStepUnlessItHoldsACommandThatChanges) {
    const struct {
        const char* name;
        std::optional<double> lock;  // a command within the gesture
        bool isStep;
    } cases[] = {{"no command", std::nullopt, false}, {"a lock", 1.0, true}, {"the lock as it is", 0.0, false}};
    for (const auto& [name, lock, isStep] : cases) {
        SCOPED_TRACE(name);
        // A new rig for each case starts with no undo step, so canUndo speaks for this gesture
        // alone.
        PageRig rig;
        const double before = rig.value(kParamFold);
        rig.say("__hold", 1);
        rig.say("fold", 0.9);
        // Tests whether a value is present, not whether it is non-zero, so the third case does
        // send its 0.
        if (lock) rig.say("__filterLockA", *lock);
        rig.say("fold", before + 1e-7);  // back but for rounding, which only dropping the gesture makes exact
        rig.say("__hold", 0);
        EXPECT_EQ(rig.canUndo(), isStep);
        if (!isStep) {
            EXPECT_EQ(rig.value(kParamFold), before);
        }
    }
}

// Undo is on offer only while the gesture has changed something, and Redo whenever it is not.
TEST(PageEdits, AGestureOffersUndoOnlyWhileItLeavesTheSoundChanged) {
    for (const bool withCommand : {false, true}) {
        SCOPED_TRACE(withCommand);
        PageRig rig;
        // Making and undoing a glide step leaves nothing to undo and one step to redo. That is the
        // offer which an abandoned fold gesture has to bring back.
        rig.click("glide", 0.5);
        rig.say("__undo", 1);
        const double before = rig.value(kParamFold);
        rig.say("__hold", 1);
        EXPECT_TRUE(contains(rig.say("fold", 0.9), "virelaSetUndoState(true,false)"));
        if (withCommand) rig.say("__filterLockA", 1);
        // Still inside the hold: the offer must change as soon as the value returns, not at the
        // release. With the lock set, the gesture remains a step and Redo stays off.
        const std::string back = rig.say("fold", before);
        EXPECT_EQ(contains(back, "virelaSetUndoState(false,true)"), !withCommand);
        rig.say("__hold", 0);
        EXPECT_EQ(rig.canUndo(), withCommand);
    }
}

// With both sides held and the fader between them, the page shows their blend, and an edit there moves both sides so
// that the blend gives the edited value. The live value that the sides play over counts for nothing.
TEST(PageEdits, AMorphedKnobThatComesBackLeavesAStepOnlyWhenASideMoved) {
    const struct {
        ParamId param;
        double plain;
        bool sidesMove;  // the top of the range clamps one side, and the way back leaves both at the blend
    } cases[] = {{kParamAttack, 0.5, false}, {kParamCutoffA, 9000.0, false}, {kParamSustain, 1.0, true}};
    for (const auto& [param, plain, sidesMove] : cases) {
        SCOPED_TRACE(paramKeys[param]);
        PageRig rig;
        rig.send(hosting::paramEvent(kParamCrossfader, 0.5));
        rig.play();
        // Exactly, as the saved state holds them.
        const auto sideValues = [&] {
            const JsonPtr document = rig.stateDocument();
            const auto exact = [&](const char* side) {
                const cJSON* copies = jsonMember(jsonMember(document.get(), side), "__exact");
                // Compared as text, so a difference in the last digit shows. A value that is not
                // text becomes an empty string, on which std::stod below throws, so two absent
                // values cannot pass as equal.
                return std::string(jsonString(jsonMember(copies, paramKeys[param])).value_or(""));
            };
            return std::pair{exact("snapshotADsp"), exact("snapshotBDsp")};
        };
        const auto sidesBefore = sideValues();
        const double a = std::stod(sidesBefore.first), b = std::stod(sidesBefore.second);
        // The halfway blend is the geometric mean for log-scaled parameters and the arithmetic
        // mean for the others. Sides of 100 and 400 blend to 200 on the log scale, but to 250 on a
        // linear one.
        const double blend = isLogScaledParam(param) ? std::sqrt(a * b) : (a + b) / 2;
        // Makes sure that the live value and the blend differ. If they were equal, a gesture
        // measured against the live value would pass as well.
        ASSERT_NE(rig.value(param), paramToNormalized(param, blend));

        rig.say("__hold", 1);
        // Goes out to the test value and back to the blend within one hold. The page speaks in
        // normalized values, so both plain values are converted first.
        for (const double value : {plain, blend}) rig.say(paramKeys[param], paramToNormalized(param, value));
        rig.say("__hold", 0);
        EXPECT_EQ(rig.canUndo(), sidesMove);
        if (sidesMove) {
            EXPECT_NE(sideValues(), sidesBefore);
            // Where a side did move, undo has to restore both sides to the last digit, which the
            // comparison below then checks for all cases.
            rig.say("__undo", 1);
        }
        EXPECT_EQ(sideValues(), sidesBefore);
    }
}

TEST(PageEdits, AGestureWhoseCommandsChangeNothingLeavesRedoOnOffer) {
    PageRig rig;
    rig.click("fold", 0.5);
    rig.say("__undo", 1);
    // The page sends a lock as it stands, or a side that it already holds, and so changes nothing.
    rig.click("__filterLockA", 0);
    // The ready message makes the plug-in send its whole state again, which includes the undo
    // offer as it stands after the click.
    EXPECT_TRUE(contains(rig.say("__ready", 0), "virelaSetUndoState(false,true)"));
}

TEST(PageEdits, UselessValuesChangeNothing) {
    PageRig rig;
    // Taken before the messages and compared at the end, so a change to a setting that raises no
    // host event is noticed too.
    const std::string state = rig.plugin().saveState();
    rig.say("modRatioStart", 0.7);
    rig.say("noSuchKey", 0.7);
    // A null read as a number would pass for an edit. The message is written out by hand to put a
    // real JSON null in the value.
    for (const char* name :
         {"fold", "__afxBaseKey", "__seqDelayMul_0", "__seqDelay_0", "__seqFreeRate_1", "__slotGain_0"})
        rig.post("{\"name\":" + jsonText(name) + ",\"value\":null}");
    for (const char* name : {"__seqEnabled_3", "__seqRunMode_9", "__seqDelay_", "__slotNote_24", "__armSlot_1"})
        rig.say(name, 1);
    EXPECT_EQ(rig.takeEvents(), Events{});
    // Compared inside EXPECT_TRUE, so a failure does not print two whole saved states.
    EXPECT_TRUE(rig.plugin().saveState() == state);
    EXPECT_FALSE(rig.takeDirty());
    EXPECT_FALSE(rig.canUndo());
}

// The page goes away with the knob still held, so no release will arrive. Each kind of loss must
// end the gesture itself, or the plug-in would go on refusing host automation for that parameter.
TEST(PageEdits, AutomationWorksAgainAfterThePageIsLostInMidDrag) {
    const std::function<void(PageRig&)> losses[] = {
        [](PageRig& rig) { rig.screen().client()->onProcessFailed(platform::ViewFailure::RendererExited); },
        [](PageRig& rig) { rig.screen().client()->onProcessFailed(platform::ViewFailure::BrowserExited); },
        [](PageRig& rig) { rig.say("__ready", 0); },
        [](PageRig& rig) { rig.plugin().destroyEditor(); },
        [](PageRig& rig) { rig.openEditor(); },
    };
    for (const auto& lose : losses) {
        PageRig rig;
        rig.say("__hold", 1);
        rig.say("fold", 0.5);
        lose(rig);
        // 2048 frames are more than the 1200 for which a gesture stays open after its last edit,
        // so the End must have been sent by now.
        rig.render(2048);
        // The pointer difference is the index of the case and names the failing loss in the
        // message.
        EXPECT_EQ(rig.takeEvents().back(), (Event{End, kParamFold})) << &lose - losses;
        rig.send(hosting::paramEvent(kParamFold, 0.25));
        EXPECT_EQ(rig.value(kParamFold), 0.25) << &lose - losses;
    }
}

TEST(PageEdits, HostAutomationReachesThePage) {
    PageRig rig;
    // Lets the page receive what is due from the start, so that the next play shows the effect of
    // the host's change.
    rig.play();
    rig.send(hosting::paramEvent(kParamFold, 0.75));
    const std::string scripts = rig.play();
    // The same position goes out in two units: normalized as 0.75 for the live knob, and plain as
    // 6.25 for side A.
    EXPECT_TRUE(contains(scripts, "window.virelaSetParam('fold', 0.75);"));
    EXPECT_TRUE(contains(scripts, "window.virelaSetSnapshotParam('A','fold',6.25);"));
}

TEST(PageSettings, EachReachesTheSavedStateAndCanBeUndone) {
    // A message, the number it carries, the way to its member in the state document, and the
    // number that must be found there.
    struct Case {
        const char* name;
        double value;
        std::initializer_list<const char*> path;
        double saved;
    };
    // Many numbers are out of range or fractional to pin how they are brought into line. 1e300
    // stops at the top, such as 4 or 64. 40.9 becomes 40, 3.9 becomes 3 and 0.5 counts as off,
    // while -2.5 becomes -3, so that one does not simply lose its fraction.
    const Case cases[] = {
        {"__ratioLock", 1, {"ratioLocked"}, 1},
        {"__filterLockA", 1, {"filterLockA"}, 1},
        {"__filterLockB", 1, {"snapshotADsp", "__lockB"}, 1},
        {"__lfo1Enabled", 0, {"lfo1", "enabled"}, 0},
        {"__lfo2Enabled", 0.5, {"lfo2", "enabled"}, 0},
        {"__seqEnabled_1", 1, {"seqLane1", "enabled"}, 1},
        {"__seqRankEncoded", 1, {"ratioSeq", "rankEncoded"}, 1},
        {"__seqAbsDegrees", 1, {"ratioSeq", "absDegrees"}, 1},
        {"__seqTarget_1", 1e300, {"seqLane1", "target"}, 4},
        {"__seqTriggerKey", 40.9, {"seqLane1", "triggerKey"}, 40},
        {"__seqTriggerKey_0", 72, {"ratioSeq", "triggerKey"}, 72},
        {"__seqDelay_1", 0.5, {"snapshotADsp", "__seq1_delay"}, 0.5},
        {"__seqDelayMul_0", 1e300, {"snapshotADsp", "__seq0_delaymul"}, 64},
        {"__seqDelayMul_1", -2.5, {"seqLane1", "delayMul"}, -3},
        {"__seqRunMode_0", 9, {"snapshotADsp", "__seq0_run"}, 3},
        {"__seqFreeRate_1", 1e300, {"snapshotADsp", "__seq1_rate"}, 50},
        {"__seqSyncDiv_1", 3.9, {"snapshotADsp", "__seq1_div"}, 3},
    };
    // One rig serves all cases. The undo at the end of each puts the setting back, so the next
    // case starts from the same state.
    PageRig rig;
    for (const auto& [name, value, path, saved] : cases) {
        const double before = numberAt(rig.stateDocument(), path);
        rig.say(name, value);
        EXPECT_EQ(numberAt(rig.stateDocument(), path), saved) << name;
        EXPECT_TRUE(rig.takeDirty()) << name;
        rig.say("__undo", 1);
        EXPECT_EQ(numberAt(rig.stateDocument(), path), before) << name;
        // Clears what the undo may have marked, so that the next case's check can only be met by
        // its own message.
        rig.takeDirty();
    }

    rig.say("__glideMode", 1);
    rig.say("__envFeel", 1);
    rig.say("__seqRatioMode", 1);
    // These modes are saved as words, so the printed text is searched instead of a number. The
    // envelope message is accepted without leaving a member of its name.
    const std::string document = printJson(rig.stateDocument().get());
    EXPECT_TRUE(contains(document, "\"glideMode\":\"smooth\""));
    EXPECT_TRUE(contains(document, "\"mode\":\"absolute\""));
    EXPECT_FALSE(contains(document, "envFeel"));
}

TEST(PageSettings, MidiLearnMapsTheNextController) {
    PageRig rig;
    // Aims at the middle of a slot 1/303 wide, so a small rounding error cannot reach a neighbour.
    // Index 2 would give 2.5 / 303, halfway between 2 / 303 and 3 / 303.
    const double position = (static_cast<int>(kParamFold) + 0.5) / 303;
    rig.say("__ccLearn", position);
    rig.say("__ccLearnCancel", 0);
    // A control change for controller 20 at its highest value, 127. Had the cancelled learning
    // still mapped it, fold would now stand at 1.0.
    rig.send(hosting::midiEvent({0xB0, 20, 127}));
    EXPECT_LT(rig.value(kParamFold), 1.0);

    rig.say("__ccLearn", position);
    rig.send(hosting::midiEvent({0xB0, 20, 127}));
    EXPECT_EQ(rig.value(kParamFold), 1.0);
}

TEST(PageSettings, StartingTheLineRollsAPatternOnce) {
    PageRig rig;
    EXPECT_FALSE(contains(rig.say("__lineStep", 0), "LinePattern"));
    // 1.6 counts as 2, which is 1.0 normalized, and the later 1 is 0.5. The second start changes
    // the run mode but keeps the pattern that is already there.
    const std::string first = rig.say("__lineStart", 1.6);
    EXPECT_TRUE(contains(first, "virelaSetLinePattern({\"seed\":"));
    EXPECT_EQ(rig.value(kParamLineRun), 1.0);
    EXPECT_FALSE(contains(rig.say("__lineStart", 1), "LinePattern"));
    EXPECT_EQ(rig.value(kParamLineRun), 0.5);

    const auto member = [](const std::string& scripts, const char* key) {
        // Up to 300 characters from the key on, which may run into the members behind it. If the
        // key is absent, find gives npos and substr throws, so the test fails instead of comparing
        // empty texts.
        return scripts.substr(scripts.find(key), 300);
    };
    // Roll 2 makes new pitches over the same cells, while roll 1 below makes new cells.
    const std::string kept = rig.say("__lineRoll", 2);
    EXPECT_NE(member(kept, "\"pitch\""), member(first, "\"pitch\""));
    EXPECT_EQ(member(kept, "\"cells\""), member(first, "\"cells\""));
    EXPECT_NE(member(rig.say("__lineRoll", 1), "\"cells\""), member(first, "\"cells\""));
}

}  // namespace
}  // namespace virela::test

/*
 * Plays the editor page against a plug-in instance: a test sends named messages with a value,
 * reads the scripts that come back, and looks at the state document, the undo history and the
 * dirty mark for their effect. Patches, snapshot sides, tunings, samples, lanes and kits are
 * covered, good input beside refused input. State carries over between the messages of a test, so
 * their order is part of what is checked. Loading the instance's own saved state is the way to
 * empty the history or to open the time just after a load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "plugin/state/BinarySections.h"
#include "resources/Resources.h"
#include "tests/commands/PageRig.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

constexpr char kShape[] = R"({"lfo":1,"drawn":true,"name":"","points":[[0,0,0],[1,1,0]]})";
constexpr char kTriad[] = R"({"name":"triad","period":2,"intervals":[1,1.25,1.5]})";

// Starts from the built-in default patch and changes three things: the generation that the answer
// repeats, the fold in its plain unit (8.0 reads back as 1.0 normalized), and both snapshot sides,
// which become null so that the patch brings no stored sides.
std::string patchWithFold(int generation, double fold) {
    const JsonPtr patch = parseJson(resources::defaultPatch());
    setJsonMember(patch.get(), "gen", cJSON_CreateNumber(generation));
    setJsonMember(cJSON_GetObjectItem(patch.get(), "params"), "fold", cJSON_CreateNumber(fold));
    for (const char* side : {"snapshotA", "snapshotB"}) setJsonMember(patch.get(), side, cJSON_CreateNull());
    return printJson(patch.get());
}

// Asks for a fresh state document on each call. A missing side or key gives NAN, which equals
// nothing, so a check for a value fails instead of passing by accident.
double sideValue(PageRig& rig, const char* side, const char* key) { return numberAt(rig.stateDocument(), {side, key}); }

TEST(Patches, AreAnsweredUndoableAndOutdateOlderUiStates) {
    PageRig rig;
    EXPECT_TRUE(rig.say("__applyPatch", patchWithFold(6, 8.0)).ends_with("window.virelaApplyPatchDone(6,true,'');"));
    EXPECT_EQ(rig.value(kParamFold), 1.0);
    EXPECT_TRUE(rig.takeDirty());

    rig.say("__uiState", R"({"presetName":"current","loadGen":6})");
    rig.say("__uiState", R"({"presetName":"outdated","loadGen":5})");
    rig.say("__uiState", R"({"presetName":"long","padding":")" + std::string(65'536, ' ') + "\"}");
    EXPECT_EQ(textAt(rig.stateDocument(), "presetName"), "current");
    // Zero is below 6 too, yet it is taken: a page that has seen no load counts as current, not as
    // outdated.
    rig.say("__uiState", R"({"presetName":"reloaded page","loadGen":0})");
    EXPECT_EQ(textAt(rig.stateDocument(), "presetName"), "reloaded page");

    rig.say("__undo", 1);
    EXPECT_LT(rig.value(kParamFold), 0.2);
    EXPECT_EQ(textAt(rig.stateDocument(), "presetName"), "init");
}

// The page sends a click on the next-preset arrow, the load that it brings and a drag at once after it, well within
// the time that joins edits: each changes something of its own and is its own step. A drag that moves nothing leaves
// Undo to the load.
TEST(Patches, ALoadAndADragRightAfterItAreUndoneOneAtATime) {
    for (const bool dragMoves : {true, false}) {
        SCOPED_TRACE(dragMoves);
        PageRig rig;
        const double fold = rig.value(kParamFold), decay = rig.value(kParamRevDecay);
        const JsonPtr patch = parseJson(patchWithFold(1, 8.0));
        setJsonMember(cJSON_GetObjectItem(patch.get(), "uiState"), "presetName", cJSON_CreateString("Anvil Dock"));

        const auto gesture = [&](bool moves) {
            rig.say("__hold", 1);
            if (moves) rig.say("revDecay", 0.9);
            rig.say("__hold", 0);
        };
        gesture(false);  // the arrow's own click
        rig.click("__applyPatch", printJson(patch.get()));
        gesture(dragMoves);
        gesture(false);  // the Undo button's click
        rig.say("__undo", 1);

        const auto shown = [&] {
            return std::tuple{rig.value(kParamFold), rig.value(kParamRevDecay),
                              textAt(rig.stateDocument(), "presetName")};
        };
        // With a moving drag the first Undo takes back only the decay and leaves fold at 1.0 and
        // the loaded name; the second takes back the load. Without one, the single Undo above has
        // already reached the start.
        if (dragMoves) {
            EXPECT_EQ(shown(), std::tuple(1.0, decay, std::string("Anvil Dock")));
            rig.say("__undo", 1);
        }
        EXPECT_EQ(shown(), std::tuple(fold, decay, std::string("init")));
    }
}

// A load of the sound that plays changes only its name, and a turn of the plate after it is no edit: Redo stays.
TEST(Patches, ThePageStateAfterOneIsWeighedAgainstTheStateItBrought) {
    PageRig rig;
    rig.say("__applyPatch", patchWithFold(3, 8.0));
    // The edit and its Undo give Redo something to hold. The ASSERT ends the test if they do not,
    // as the later checks would then mean nothing.
    rig.click("fold", 0.5);
    rig.say("__undo", 1);
    ASSERT_TRUE(rig.canRedo());

    const JsonPtr patch = parseJson(patchWithFold(4, 8.0));
    rig.click("__applyPatch", printJson(patch.get()));
    EXPECT_TRUE(rig.canRedo());
    // A deep copy, since the member belongs to patch; page takes ownership of it below, after the
    // two changes are made.
    cJSON* uiState = cJSON_Duplicate(jsonMember(patch.get(), "uiState"), true);
    setJsonMember(uiState, "plateSide", cJSON_CreateString("back"));
    // Matches the load just made. An older generation would be dropped, and Redo would stay
    // without the state being compared at all.
    setJsonMember(uiState, "loadGen", cJSON_CreateNumber(4));
    const JsonPtr page(uiState);
    rig.say("__uiState", printJson(page.get()));
    EXPECT_TRUE(rig.canRedo());
}

// The page's Init on a new instance sends the sound that plays, but by way of its rounded knob positions. A load that
// moves the sound no further than rounding does offers no Undo, while the finest step that the page can take does.
TEST(Patches, ALoadIsAnUndoStepOnlyWhenItMovesMoreThanRoundingDoes) {
    const double pixel = paramSpecs[kParamFold].range() / 3600;  // a fine drag's pixel at the largest zoom
    // The middle change is about nine times the spacing of doubles near 1.8 (2.2e-16), so the
    // number really differs, while the pixel is 1/3600 of the parameter's range.
    const struct {
        const char* name;
        double change;
        bool isStep;
    } cases[] = {{"the same", 0.0, false}, {"rounded", -2e-15, false}, {"a pixel", pixel, true}};
    for (const auto& [name, change, isStep] : cases) {
        SCOPED_TRACE(name);
        PageRig rig;
        rig.say("__applyPatch", patchWithFold(1, 1.8));
        ASSERT_TRUE(rig.plugin().loadState(rig.plugin().saveState()));  // as a project opens, with no history

        rig.say("__applyPatch", patchWithFold(2, 1.8 + change));
        EXPECT_EQ(rig.canUndo(), isStep);
        rig.say("__undo", 1);
        // A step goes back to 1.8. Without a step Undo finds nothing, and the value is that of the
        // second load: even a change too small for the history is written.
        EXPECT_EQ(rig.value(kParamFold), paramToNormalized(kParamFold, isStep ? 1.8 : 1.8 + change));
    }
}

TEST(Patches, ARefusalNamesTheFaultAndRestoresThePage) {
    PageRig rig;
    EXPECT_TRUE(contains(rig.say("__applyPatch", "{"), "virelaApplyPatchDone(0,false,'not JSON');"));
    // The key decodes to it's, a backslash and a newline. In the answer the quote and the
    // backslash are escaped and no newline is left, as a bare quote or a line break would cut the
    // script's string literal short.
    const std::string scripts = rig.say("__applyPatch", R"({"gen":12,"params":{"it's\\\n":1}})");
    EXPECT_TRUE(contains(scripts, R"(virelaApplyPatchDone(12,false,'params.it\'s\\ (unknown)');)"));
    EXPECT_TRUE(contains(scripts, "virelaSetUIState(u)"));
    EXPECT_FALSE(rig.takeDirty());
}

TEST(Patches, AreNotRefusedForAnUnpairedSurrogateInATextOfTheirs) {
    PageRig rig;
    std::string patch = patchWithFold(7, 8.0);
    // Must match the compact print of the default patch exactly: if find came back with npos,
    // replace would throw std::out_of_range.
    const std::string name = R"("presetName":"init")";
    patch.replace(patch.find(name), name.size(), R"("presetName":"Pad \udc00")");
    EXPECT_TRUE(rig.say("__applyPatch", patch).ends_with("window.virelaApplyPatchDone(7,true,'');"));
    EXPECT_EQ(textAt(rig.stateDocument(), "presetName"), "Pad \uFFFD");
}

TEST(Snapshots, AResentSideLosesToANewerOneAndKeepsWhatItLeavesOut) {
    PageRig rig;
    rig.say("__snapshotB", R"({"fold":0.5,"__seq":9,"__seq0_rate":3,"modRatioStart":1})");
    EXPECT_TRUE(contains(rig.say("__ready", 0), ",9);"));
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "modRatioStart"), sideValue(rig, "snapshotADsp", "modRatioStart"));

    // 7 is older than the 9 held, so 0.75 is refused and the answer hands back the side with fold
    // at 0.5.
    const std::string answer = rig.say("__snapshotB", R"({"fold":0.75,"__seq":7})");
    EXPECT_TRUE(contains(answer, "virelaSetSnapshotSide('B',u)"));
    EXPECT_EQ(numberAt(parseJson(firstDocument(answer)), {"fold"}), 0.5);

    // An equal generation is accepted and gets no answer. __seq0_rate is not named here and keeps
    // its 3, so a capture changes the keys it has and does not reset that one.
    EXPECT_EQ(rig.say("__snapshotB", R"({"fold":0.75,"__seq":9})"), "");
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "fold"), 0.75);
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "__seq0_rate"), 3.0);
}

TEST(Snapshots, ACaptureWaitsOutAStateLoadAndTakesTheAudibleShapes) {
    PageRig rig;
    rig.say("__lfoShapeEdit", kShape);
    ASSERT_TRUE(rig.plugin().loadState(rig.plugin().saveState()));
    testing::internal::CaptureStderr();
    // Without __seq the capture cannot show that it knows of the load, so it is refused until
    // audio has run. Side B is sent back instead, and the refusal is counted on stderr as side 1.
    EXPECT_TRUE(contains(rig.say("__snapshotB", R"({"fold":1})"), "virelaSetSnapshotSide('B',u)"));
    EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(),
                         "[virela] onSnapshot: refused an ungenerationed side-1 install inside the post-load window; "
                         "refusals this instance: 1"));
    EXPECT_LT(sideValue(rig, "snapshotBDsp", "fold"), 1.0);

    rig.play();
    EXPECT_TRUE(contains(rig.say("__snapshotB", R"({"fold":1})"), R"("B":{"drawn":true)"));
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "fold"), 1.0);
}

// The page drops what it is told of a side it captured until the plug-in says it read it, so every capture is answered
// last, whether it was taken, refused or could not be read.
TEST(Snapshots, EveryCaptureIsAnsweredAfterWhatItBrings) {
    const struct {
        const char* name;
        const char* side;
        const char* document;
        bool afterLoad;
    } cases[] = {{"captured", "__snapshotA", R"({"fold":1})", false},
                 {"unreadable", "__snapshotA", "{", false},
                 {"refused after a load", "__snapshotB", R"({"fold":1})", true}};
    for (const auto& [name, side, document, afterLoad] : cases) {
        SCOPED_TRACE(name);
        PageRig rig;
        if (afterLoad) {
            ASSERT_TRUE(rig.plugin().loadState(rig.plugin().saveState()));
        }
        testing::internal::CaptureStderr();
        const std::string scripts = rig.say(side, document);
        testing::internal::GetCapturedStderr();
        // The prefix __snapshot has ten characters, so index 10 is the side's letter.
        const std::string taken = std::string("virelaSnapshotTaken('") + side[10] + "');";
        const std::size_t at = scripts.find(taken);
        ASSERT_NE(at, std::string::npos);
        // After a load, the pushes of the loaded state may follow; the refusal's own comes first.
        if (afterLoad) {
            EXPECT_LT(scripts.find("virelaSetSnapshotSide('B',u)"), at);
        } else {
            EXPECT_EQ(scripts.find("virelaSetSnapshot", at), std::string::npos);
        }
    }
}

// The page keeps its own copy of each side, which lags behind what the plug-in wrote into it and told the page. A
// capture of the sound that the side already plays brings that copy up to date, and is no undo step of its own.
TEST(Snapshots, ACaptureOfWhatTheSideHoldsIsNoUndoStep) {
    PageRig rig;
    rig.say("__uiState", R"({"snapshotA":{"fold":0.1}})");
    rig.click("fold", 0.3);
    rig.play();
    rig.send(hosting::paramEvent(kParamFold, 0.75));  // at the fader's end, it goes into side A
    ASSERT_TRUE(contains(rig.play(), "virelaSetSnapshotParam('A','fold',6.25)"));

    // Printing and parsing again gives a tree of its own, since the member lies inside a temporary
    // document that is gone after this statement.
    JsonPtr side = parseJson(printJson(jsonMember(rig.stateDocument().get(), "snapshotADsp")));
    cJSON_DeleteItemFromObject(side.get(), "__seq");  // as a capture comes
    // Capture and page state share one hold. If either counted as a change, the gesture would
    // leave a second step in the history.
    rig.say("__hold", 1);
    rig.say("__snapshotA", printJson(side.get()));
    rig.say("__uiState", R"({"snapshotA":{"fold":0.75}})");
    rig.say("__hold", 0);
    EXPECT_EQ(sideValue(rig, "snapshotADsp", "fold"), 0.75);

    // The one step left is the page's edit, and undoing it keeps the host's value.
    rig.say("__undo", 1);
    EXPECT_FALSE(rig.canUndo());
}

// The pair's blend of two sides that differ by rounding differs from each by rounding, and a capture of it too.
TEST(Snapshots, ACaptureThatOnlyRoundsASideIsNoUndoStep) {
    const struct {
        const char* name;
        bool exact;  // the side as held to the last digit, else as its six decimals give it
        double offset;
        bool isStep;
    } cases[] = {{"as held", true, 0.0, false}, {"rounded", false, 0.0, false}, {"moved", false, 0.01, true}};
    for (const auto& [name, exact, offset, isStep] : cases) {
        SCOPED_TRACE(name);
        PageRig rig;
        // As a capture sends it, without a generation.
        const auto sideB = [&] {
            JsonPtr side = parseJson(printJson(jsonMember(rig.stateDocument().get(), "snapshotBDsp")));
            cJSON_DeleteItemFromObject(side.get(), "__seq");
            return side;
        };
        const std::string before = printJson(sideB().get());
        const JsonPtr side = sideB();
        // Without its entry under __exact, fold is known only by the rounded number in the side
        // itself.
        if (!exact) cJSON_DeleteItemFromObject(cJSON_GetObjectItem(side.get(), "__exact"), "fold");
        // 0.01 is far more than rounding to six decimals can shift a value (0.0000005), so the
        // moved case must be a step.
        setJsonMember(side.get(), "fold", cJSON_CreateNumber(numberAt(side, {"fold"}) + offset));

        rig.click("__snapshotB", printJson(side.get()));
        EXPECT_EQ(rig.canUndo(), isStep);
        if (isStep) rig.say("__undo", 1);
        // Holds in each case: the moved side has been undone, and a rounded capture must not
        // replace the exact digits held before.
        EXPECT_TRUE(printJson(sideB().get()) == before);
    }
}

TEST(Snapshots, MergeAndClear) {
    PageRig rig;
    const double cutoff = sideValue(rig, "snapshotBDsp", "cutoffA");
    // 1.7 lies above the normalized range and is held at 1.0. The unknown key is passed over, and
    // cutoffA, which is not named, stays.
    rig.say("__snapshotMerge_B", R"({"fold":1.7,"unknown":1})");
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "fold"), 1.0);
    EXPECT_EQ(sideValue(rig, "snapshotBDsp", "cutoffA"), cutoff);

    // An empty capture and a clear both remove a side, and the merge then has nothing to merge
    // into, so neither snapshotADsp nor snapshotBDsp comes back. The needle matches the end of
    // either key.
    rig.say("__snapshotB", "");
    rig.say("__snapshotClear_A", 1);
    rig.say("__snapshotMerge_B", R"({"fold":1})");
    EXPECT_FALSE(contains(printJson(rig.stateDocument().get()), "Dsp\""));
}

TEST(Tunings, AFileIsLoadedRefusedOrUnreadable) {
    PageRig rig;
    const std::string good = platform::joinPath(tuningsFolderPath(), "fifths é.scl");
    const std::string bad = platform::joinPath(tuningsFolderPath(), "prose.scl");
    // A scale of two notes, 3/2 and the closing 2/1. The 1 at the bottom is implied and 2/1 is the
    // period, so the intervals told below are 1 and 1.5.
    platform::writeNewFile(good, "Fifths\n2\n3/2\n2/1\n");
    platform::writeNewFile(bad, "Just some words.");

    EXPECT_TRUE(contains(rig.say("__loadTuning", R"({"name":"fifths é"})"),
                         "window.virelaTuningLoadResult(true,decodeURIComponent('fifths%20%C3%A9'),'');"));
    // A file that is there but holds no scale is refused; one that does not exist is unreadable.
    // Neither displaces the tuning loaded before, as the next checks show.
    EXPECT_TRUE(
        contains(rig.say("__loadTuning", R"({"name":"prose"})"), "(false,decodeURIComponent('prose'),'refused')"));
    EXPECT_TRUE(
        contains(rig.say("__loadTuning", R"({"name":"none"})"), "(false,decodeURIComponent('none'),'unreadable')"));
    EXPECT_TRUE(contains(rig.play(), "intervals:[1.000000000000,1.500000000000]"));
    EXPECT_EQ(textAt(rig.stateDocument(), "tuningFile"), "fifths é");

    rig.say("__clearTuning", 0);
    EXPECT_TRUE(contains(rig.play(), "virelaSetTuningData(null)"));
    EXPECT_EQ(textAt(rig.stateDocument(), "tuningFile"), "");
    for (const std::string& path : {good, bad}) platform::removeEntry(path);
}

TEST(Tunings, DroppingDegreesThatTheScaleLacksIsNoUndoStep) {
    // The triad has degrees 0 to 2, so of the picks held below only [7,0] points past it. Dropping
    // just that one is no edit; dropping [2,0] as well, or adding [1,0], is one.
    const std::pair<const char*, bool> cases[] = {{"[[0,0],[2,0]]", false},
                                                  {"[[0,0]]", true},
                                                  {"[[0,0],[1,0],[2,0]]", true},
                                                  {"[[0,0],[2,0],[7,0],[1,0]]", true}};
    for (const auto& [selection, isEdit] : cases) {
        PageRig rig;
        rig.say("__ratioSelection", "[[0,0],[2,0],[7,0]]");
        rig.say("__tuningEmbed", kTriad);
        ASSERT_TRUE(rig.plugin().loadState(rig.plugin().saveState()));  // which empties the history
        rig.play();

        rig.say("__ratioSelection", selection);
        EXPECT_EQ(rig.canUndo(), isEdit) << selection;
        EXPECT_EQ(printJson(jsonMember(rig.stateDocument().get(), "selectedDegrees")), selection);
    }
}

TEST(Tunings, PicksKeepTheirOctavesThroughSaveLoadAndUndo) {
    PageRig rig;
    const auto picks = [&] { return printJson(jsonMember(rig.stateDocument().get(), "selectedDegrees")); };
    rig.say("__tuningEmbed", kTriad);
    rig.say("__ratioSelection", "[[2,1],[0,-1]]");
    ASSERT_TRUE(rig.plugin().loadState(rig.plugin().saveState()));
    EXPECT_EQ(picks(), "[[2,1],[0,-1]]");

    rig.say("__ratioSelection", "[[1,0]]");
    rig.say("__undo", 1);
    EXPECT_EQ(picks(), "[[2,1],[0,-1]]");
}

TEST(Samples, TheirStateIsReportedWithAnEscapedPath) {
    PageRig rig;
    EXPECT_TRUE(
        contains(rig.say("__loadSample", "no\\\"where\t.wav"), R"({"path":"no\\\"where.wav","status":"missing"})"));
    EXPECT_TRUE(contains(rig.say("__loadSample", ""), R"({"path":"","status":"none"})"));
}

TEST(Lanes, ThePageSetsEveryLanesStepsAndMayLeaveNone) {
    PageRig rig;
    rig.say("__seqSteps_0", "[0.5,1]");
    rig.say("__seqSteps_0", "[]");
    const JsonPtr state = rig.stateDocument();
    const cJSON* live = jsonMember(jsonMember(state.get(), "seqLive"), "lane0");
    EXPECT_EQ(cJSON_GetArraySize(jsonMember(live, "steps")), 0);

    // The third lane only shows where it is.
    rig.say("__seqEnabled_2", 1);
    rig.say("__seqRunMode_2", 0);
    rig.say("__seqFreeRate_2", 50);
    rig.say("__seqSteps_2", "[0.5,0.5,0.5]");
    const std::string scripts = rig.play();
    // Three steps give positions 0 to 2. Either of the last two will do, as both show that the
    // lane has moved off its first step.
    EXPECT_TRUE(contains(scripts, "virelaSetSeqStep(0, 0, 1)") || contains(scripts, "virelaSetSeqStep(0, 0, 2)"));
}

TEST(Kits, AreSavedAndLoadedSilently) {
    const TempFolder folder;
    PageRig rig;
    rig.say("__afxMode", 1);
    // Rounded to the nearest key: 47.6 is saved as 48, the 0x30 below.
    rig.say("__afxBaseKey", 47.6);
    EXPECT_EQ(rig.say("__saveKit", folder / "a.kit"), "");
    const std::string file = folder.read("a.kit");
    // The length 17 is given because the text has zero bytes in it, and a plain C string would end
    // at the first of them.
    EXPECT_EQ(file, std::string("VKIT\3\0\0\0\1\x30\0\0\0\x18\0\0\0", 17) + std::string(24, '\0'));

    PageRig other;
    other.say("__loadKit", folder / "a.kit");
    EXPECT_TRUE(other.takeDirty());
    other.say("__loadKit", folder.write("foreign.kit", "RIFF and so on"));
    other.say("__saveKit", folder / "b.kit");
    EXPECT_EQ(folder.read("b.kit"), file);
    EXPECT_FALSE(other.takeDirty());

    // One whose kit section breaks off clears the kit: kit mode off, base key 36.
    rig.say("__loadKit", folder.write("cut.kit", file.substr(0, 12)));
    rig.say("__saveKit", folder / "c.kit");
    EXPECT_EQ(folder.read("c.kit"), std::string("VKIT\3\0\0\0\0\x24\0\0\0\x18\0\0\0", 17) + std::string(24, '\0'));
}

TEST(Kits, APadCommandWithoutThePadsNumberDoesNothing) {
    const TempFolder folder;
    Kit kit;
    kit.loadKitPadFull(0, PatchSlot{.valid = true}, 60, 1.0f, 0.0f);
    const std::string file = writeKitFile(kit);
    PageRig rig;
    rig.say("__loadKit", folder.write("a.kit", file));
    const auto heard = [&] {
        const std::vector<float> audio = rig.render(4800);
        return std::ranges::any_of(audio, [](float sample) { return std::abs(sample) > 1e-3f; });
    };
    // None of these ends in a pad number, though a lenient parse such as std::stoi would take 1x
    // as 1 and skip the space before the 0.
    for (const char* name : {"__slotGain_", "__slotGain_x", "__slotNote_1x", "__slotPan_ 0", "__auditionSlot_x"})
        rig.say(name, 0.25);
    EXPECT_FALSE(heard());
    rig.say("__saveKit", folder / "b.kit");
    EXPECT_TRUE(folder.read("b.kit") == file);

    rig.say("__auditionSlot_0", 1);
    EXPECT_TRUE(heard());
    rig.say("__slotGain_0", 0.25);
    rig.say("__saveKit", folder / "c.kit");
    EXPECT_FALSE(folder.read("c.kit") == file);
}

TEST(DirtyMark, FollowsEveryCommandThatChangesTheStateOutsideAGesture) {
    const std::pair<const char*, const char*> commands[] = {{"__seqSteps_0", "[0.5,1]"},
                                                            {"__seqTies_0", "[1,0]"},
                                                            {"__tuningEmbed", kTriad},
                                                            {"__clearTuning", ""},
                                                            {"__lfoShapeEdit", kShape},
                                                            {"__snapshotMerge_B", R"({"fold":1})"},
                                                            {"__snapshotB", R"({"fold":0})"},
                                                            {"__snapshotClear_B", ""},
                                                            {"__uiState", R"({"filterKnobA":"sat"})"}};
    // One instance runs the whole list, so order matters: the tuning is embedded before it is
    // cleared, and side B is filled before it is cleared. takeDirty resets the mark, so each later
    // command has to raise it anew.
    PageRig rig;
    rig.say("__uiState", "{}");
    for (const auto& [name, value] : commands) {
        rig.say(name, value);
        EXPECT_TRUE(rig.takeDirty()) << name;
    }
}

TEST(DirtyMark, StaysDownWhileThePageResendsWhatItWasTold) {
    PageRig rig;
    rig.click("fold", rig.value(kParamFold));
    rig.openEditor();
    const JsonPtr state = rig.stateDocument();
    rig.say("__envFeel", 2);
    rig.say("__ratioLock", 0);
    rig.say("__ratioSelection", "[[0,0]]");
    rig.say("__snapshotA", printJson(jsonMember(state.get(), "snapshotADsp")));
    rig.say("__snapshotB", printJson(jsonMember(state.get(), "snapshotBDsp")));
    // A page state in other words than the plug-in's, the first after the editor opens, is no edit
    // by the user.
    rig.say("__uiState", R"({"inThePagesOwnWords":true})");
    EXPECT_FALSE(rig.takeDirty());
    EXPECT_FALSE(rig.canUndo());
}

}  // namespace
}  // namespace virela::test

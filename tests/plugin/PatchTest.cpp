/*
 * Checks the JSON forms in which a sound reaches the plug-in: whole patches and single snapshots.
 * Patch texts are the default patch with a few members exchanged by patchWith(), so a case differs
 * from a valid patch just where it says. A patch is parsed as a whole first, and a fault yields a
 * message and no change, while numbers beyond their range are limited. Snapshots are read more
 * loosely, with defaults for what is missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "plugin/state/SnapshotJson.h"
#include "tests/plugin/CoreRig.h"

namespace virela::test {
namespace {

// Must be defined before the lane text below, which copies it during initialization. The run mode
// 9 and the multiplier 100 are out of range on purpose.
const std::string kLaneTiming =
    R"("enabled":1,"runMode":9,"freeRate":2,"syncDiv":3,"triggerKey":72,"delayDiv":0.5,"delayMul":100)";
// The ninth step is a string, but a lane has eight steps, so it is not looked at and the lane
// counts as valid.
const std::string kRatioLaneText =
    R"({"steps":[1,1,1,1,1,1,1,0.5,"x"],"ties":[0,true],)" + kLaneTiming + R"(,"mode":"absolute","rankEncoded":0})";

// The first lane is valid, so a fault that is reported comes from the second.
std::string lanesWith(const std::string& second) { return "[" + kRatioLaneText + "," + second + "]"; }

TEST(DefaultPatch, ANewInstanceHasItsValuesAndTwoSidesThatDifferInThirteen) {
    CoreRig rig;
    EXPECT_NEAR(rig.param(kParamCutoffA), 4500.0, 1e-9);
    EXPECT_EQ(rig.param(kParamLfo2Pattern), 4.0);
    const PatchSlot a = rig.side(kSideA), b = rig.side(kSideB);
    int offTable = 0, differing = 0;
    // Counts the parameters in which the default patch departs from the parameter table, and those
    // in which its two sides differ. A change to the default patch changes these numbers too.
    for (int index = 0; index < kParamCount; ++index) {
        EXPECT_TRUE(isSameParamValue(index, a.value[index], rig.param(index))) << paramKeys[index];
        offTable += !isSameParamValue(index, rig.param(index), paramDefaults[index]);
        differing += a.value[index] != b.value[index];
    }
    EXPECT_EQ(offTable, 18);
    EXPECT_EQ(differing, 13);
    EXPECT_NEAR(b.value[kParamCutoffA], 8000.0, 1e-9);
    EXPECT_NEAR(b.value[kParamGain], 0.072, 1e-9);
    EXPECT_EQ(jsonString(jsonMember(rig.stateJson().get(), "presetName")), "init");
}

TEST(PatchDocument, EachFaultIsNamedByItsKeyPath) {
    std::string crowded = R"({"modFoldEnd":1,"modRatioEnd":1)";
    // 15 targets leave one of 16 cables free, and the two retired amounts need two.
    for (int slot = 1; slot <= 15; ++slot) crowded += ",\"mod" + std::to_string(slot) + "Target\":1";
    // The depth is checked before the syntax, so 65 open brackets are reported as too deep
    // although they are never closed. A snapshot that is too long counts as one without
    // parameters. Where two members are at fault, only the first is named.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty body"},
        {std::string(65, '['), "nested deeper than 64 levels"},
        {"{", "not JSON"},
        {"[]", "root is not an object"},
        {patchWith({{"gen", "-1"}}), "gen"},
        {patchWith({{"params", R"({"Fold":2})"}}), "params.Fold (unknown)"},
        {patchWith({{"params", R"({"fold":"2"})"}}), "params.fold (not a number)"},
        {patchWith({{"snapshotA", ""}}), "snapshotA"},
        {patchWith({{"snapshotB", R"({"__seq":1})"}}), "snapshotB (no params)"},
        {patchWith({{"snapshotB", R"({"fold":1,"x":")" + std::string(65536, 'x') + "\"}"}}), "snapshotB (no params)"},
        {patchWith({{"lanes", "[{},{},{}]"}}), "lanes (array of 2)"},
        {patchWith({{"lanes", lanesWith("3")}}), "lanes[1].(object)"},
        {patchWith({{"lanes", lanesWith(R"({"steps":[null]})")}}), "lanes[1].steps[]"},
        {patchWith({{"lanes", lanesWith(R"({"steps":[],"ties":["1"]})")}}), "lanes[1].ties[]"},
        {patchWith({{"lanes", lanesWith(kRatioLaneText)}}), "lanes[1].target"},
        {patchWith({{"filterLockB", "null"}, {"glideMode", "null"}}), "filterLockB"},
        {patchWith({{"glideMode", "true"}}), "glideMode"},
        {patchWith({{"selectedDegrees", "[[1],[]]"}}), "selectedDegrees[]"},
        {patchWith({{"selectedDegrees", "[[null]]"}}), "selectedDegrees[][0]"},
        {patchWith({{"samplePath", "null"}}), "samplePath"},
        {patchWith({{"tuningEmbed", R"({"intervals":[]})"}}), "tuningEmbed.intervals (count)"},
        {patchWith({{"tuningEmbed", R"({"intervals":[1e999]})"}}), "tuningEmbed.intervals[] not finite"},
        {patchWith({{"tuningEmbed", R"({"intervals":[1],"period":0})"}}),
         "tuningEmbed.period not finite and above zero"},
        {patchWith({{"line", "{}"}}), "line.seed"},
        {patchWith({{"lfoShapes", "[]"}}), "lfoShapes"},
        {patchWith({{"uiState", ""}}), "uiState"},
        {patchWith({{"params", crowded + "}"}}), "'init' needs 2 cables for its front lanes and 1 are free"},
    };
    for (const auto& [text, expected] : cases) {
        // The number set here must still be there after the refusal, which shows that the parser
        // does not touch the patch when it fails.
        PatchDocument patch{.gen = 77};
        std::string error;
        EXPECT_FALSE(parsePatchDocument(text, patch, error));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(patch.gen, 77u);
    }
}

TEST(PatchDocument, ApplyingInstallsTheWholeSound) {
    CoreRig rig;
    const std::uint64_t oldGeneration = rig.side(kSideB).generation;
    // A null snapshot is accepted and empties its side, whereas leaving the member out is a fault.
    // The names cutoff and filterSat are older keys, and the second sets both filters.
    rig.loadPatch(patchWith({{"gen", "12"},
                             {"params", R"({"cutoff":99999,"filterSat":0.7,"preDelay":80})"},
                             {"snapshotA", "null"},
                             {"snapshotB", R"({"envModel":1,"__seq":999})"},
                             {"lanes", lanesWith(R"({"steps":[],"ties":[],"target":7,)" + kLaneTiming + "}")},
                             {"filterLockB", "1"},
                             {"selectedDegrees", "[[3,1],[3,0],[5,0]]"},
                             {"tuningEmbed", R"({"name":"three","intervals":[1,-2,1.5],"period":3,"labels":["a"]})"},
                             {"crossfader", "1.7"},
                             {"uiState", R"({"lfo2":{"enabled":false}})"}}));

    EXPECT_EQ(rig.param(kParamCutoffA), 20000.0);
    EXPECT_EQ(rig.param(kParamFilterSatB), 0.7);
    EXPECT_EQ(rig.param(kParamPreDelay), 20.0);
    // A new instance has 4 here. The patch's params object does not name the parameter, so it
    // falls back to 0 and does not keep the instance's value.
    EXPECT_EQ(rig.param(kParamLfo2Pattern), 0.0);
    EXPECT_EQ(rig.param(kParamCrossfader), 1.0);
    EXPECT_FALSE(rig.engine().flags().lfoEnabled[1].load());
    EXPECT_FALSE(rig.side(kSideA).valid);

    const PatchSlot side = rig.side(kSideB);
    // The generation counts up from the instance's own number, and the 999 in the patch is
    // ignored.
    EXPECT_EQ(side.generation, oldGeneration + 1);
    // The snapshot asks for envelope model 1, which is converted and leaves no sustain.
    EXPECT_EQ(side.value[kParamSustain], 0.0);
    EXPECT_EQ(side.filterLock[1], true);
    EXPECT_EQ(side.lanes[0].runMode, LaneRunMode::TempoSync);
    EXPECT_EQ(side.lanes[1].rate, 2.0f);
    EXPECT_EQ(rig.engine().lanes().pattern(kRatioLane).steps[7], 0.5f);
    EXPECT_EQ(rig.engine().lanes().timing(kRatioLane).delayMul, 64);
    EXPECT_EQ(rig.engine().lanes().lane1Target(), LaneTarget::Morph);

    const JsonPtr saved = rig.stateJson();
    EXPECT_EQ(jsonNumber(jsonMember(saved.get(), "loadGen")), 12.0);
    EXPECT_EQ(printJson(jsonMember(saved.get(), "selectedDegrees")), "[[3,1],[3,0],[5,0]]");
    // The interval -2 is replaced by 1. One label for three notes does not fit, so the list is
    // replaced by three empty ones.
    EXPECT_EQ(
        printJson(jsonMember(saved.get(), "localTuning")),
        R"({"intervals":[1,1,1.5],"period":3,"scaleSize":3,"labels":["","",""],"name":"three","filename":"","source":"embed"})");
}

TEST(PatchDocument, WhatItLeavesOutIsKeptOrClearedByKind) {
    CoreRig rig;
    rig.loadPatch(patchWith({{"line", R"({"seed":1})"},
                             {"tuningEmbed", R"({"intervals":[1,1.5]})"},
                             {"lfoShapes", R"({"lfo1":{"A":{"drawn":true,"name":"","points":[[0,0,0],[1,1,0]]}}})"}}));
    EXPECT_TRUE(rig.engine().patterns().getLineState().exists());
    rig.engine().expression().setMemberBendRange(24.0f);

    // An empty text removes the member from the patch. A missing line clears the old one, while
    // missing LFO shapes leave the drawn one in place, as do a missing tuning and the bend range.
    rig.loadPatch(patchWith({{"line", ""}, {"lfoShapes", ""}}));
    EXPECT_FALSE(rig.engine().patterns().getLineState().exists());
    EXPECT_TRUE(rig.engine().lfoShapes().getLfoShape(0, kSideA).drawn);
    EXPECT_TRUE(rig.engine().tuning().copyTuning());
    EXPECT_EQ(rig.param(kParamExprBendRange), 24.0);

    // The default patch does have an lfoShapes member, so this time the drawn shape goes.
    rig.loadPatch(patchWith({}));
    EXPECT_FALSE(rig.engine().lfoShapes().getLfoShape(0, kSideA).drawn);
}

TEST(SnapshotJson, ExactCopiesCountOnlyWhileTheyAgreeWithTheVisibleNumber) {
    // Adds the same exact texts to different visible numbers, so only the agreement between the
    // two varies.
    const auto read = [](const std::string& members) {
        return snapshotFromJsonText("{" + members +
                                    R"(,"__exact":{"cutoffA":"1234.5678","__seq0_rate":"0.33333334326744080"}})")
            .value()
            .slot;
    };
    // The cutoff runs from 20 to 20000, so 1234.5678 is 1214.5678 / 19980, or 0.060789 when
    // rounded. The visible number agrees and the exact text counts.
    const PatchSlot agreeing = read(R"("cutoffA":0.060789,"__seq0_rate":0.333333)");
    EXPECT_EQ(agreeing.value[kParamCutoffA], 1234.5678);
    EXPECT_EQ(agreeing.lanes[0].rate, 1.0f / 3);
    const PatchSlot edited = read(R"("cutoffA":0.5,"__seq0_rate":0.5)");
    // The visible 0.5 no longer fits the exact text and wins: 20 + 0.5 * 19980 = 10010.
    EXPECT_EQ(edited.value[kParamCutoffA], 10010.0);
    EXPECT_EQ(edited.lanes[0].rate, 0.5f);
}

TEST(SnapshotJson, LooseTextsGiveACompleteSideOrNone) {
    const PageSnapshot sent =
        snapshotFromJsonText(R"({"mix":3,"__seq0_steps":[2,null],"__seq0_ties":[true,1,1],"__seq1_steps":[],
        "filterLockA":2,"__lockB":-1,"filterLockB":0,"__seq1_run":-1,"__seq1_target":1e99,"__seq":-5})")
            .value();
    EXPECT_TRUE(sent.hasGeneration);
    EXPECT_EQ(sent.slot.generation, 0u);
    EXPECT_EQ(sent.slot.value[kParamMix], 1.0);
    // The fold is not in the text. A side that has at least one parameter gets defaults for the
    // others.
    EXPECT_EQ(sent.slot.value[kParamFold], 1.8);
    // Steps become 1 for the 2 and 0 for the null. Ties are read as numbers, so the JSON true
    // counts as no tie and the 1 as one, and the third is dropped because there are two steps.
    EXPECT_TRUE(
        (sent.slot.lanes[0] == PatchLane{.present = true, .stepCount = 2, .steps = {1.0f}, .ties = {false, true}}));
    EXPECT_TRUE(sent.slot.lanes[1] == PatchLane{});
    // A __lockB of -1 says nothing, so filterLockB decides.
    EXPECT_EQ(sent.slot.filterLock, (std::array<std::optional<bool>, 2>{true, false}));

    EXPECT_FALSE(snapshotFromJsonText(R"({"fold":1})").value().hasGeneration);
    // Refused are an empty text, one with no parameter, and one that is too long even though the
    // excess is blanks.
    for (const std::string& text :
         {std::string(), std::string(R"({"__seq":1})"), R"({"fold":1})" + std::string(70000, ' ')})
        EXPECT_FALSE(snapshotFromJsonText(text));
}

TEST(SnapshotJson, ASideWithoutParametersIsNotValidButKeepsItsLanes) {
    const JsonPtr document = parseJson(R"({"__seq0_steps":[0.25,0.5],"__seq0_ties":[0,1],"__seq1_target":2,
        "__seq0_rate":0.75,"__lockA":1,"__seq":7})");
    // Reads a parsed document and returns a slot even without parameters, where the text form
    // above returns nothing. The caller has to look at `valid`, since lanes, target, lock and
    // generation are filled in all the same.
    const PatchSlot side = snapshotFromJson(document.get());
    EXPECT_FALSE(side.valid);
    EXPECT_TRUE(std::ranges::none_of(side.present, std::identity{}));
    EXPECT_TRUE(
        (side.lanes[0] ==
         PatchLane{.present = true, .stepCount = 2, .steps = {0.25f, 0.5f}, .ties = {false, true}, .rate = 0.75f}));
    EXPECT_EQ(side.lane1Target, LaneTarget::CutoffA);
    EXPECT_EQ(side.filterLock[0], true);
    EXPECT_EQ(side.generation, 7u);
}

}  // namespace
}  // namespace virela::test

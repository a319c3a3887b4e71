/*
 * Checks how allocateMotionCables turns modulation sections, lanes and way switches into rows of
 * source, target, side, amount and offset. The fixture holds the live values, the two patch sides
 * and the motion lanes; tests set these up, allocate, and read the rewritten rows back through
 * expectRow. In a row, source 0 means that it is free, and side 0, 1 or 2 stands for both, A or B.
 */
#include "plugin/state/CableAllocator.h"

#include <gtest/gtest.h>

#include "model/Modulation.h"

namespace virela::test {
namespace {

// Source, target, side, amount and offset.
using Row = std::array<double, 5>;

void expectRow(const ParamValues& values, int slot, const Row& expected) {
    const ModSlotParams params = modSlotParams(slot);
    const Row row{values[params.source], values[params.target], values[params.side], values[params.amount],
                  values[params.offset]};
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_NEAR(row[i], expected[i], 1e-12) << "slot " << slot << ", field " << i;
}

struct CableAllocator : testing::Test {
    // Copies `values` as they stand, so rows must be occupied before this for the sides to have
    // them too.
    void loadSides() {
        for (PatchSlot& side : sides) {
            side = {.value = values, .valid = true};
            side.present.fill(true);
        }
    }
    void occupyRows(int count) {
        for (int slot = 0; slot < count; ++slot) values[modSlotParams(slot).source] = indexOf(ModSource::Velocity);
    }
    // The same lane drives different targets on the two sides, so it needs two rows.
    void splitTargetLane() {
        loadSides();
        for (PatchSlot& side : sides) side.lanes[kTargetLane] = {.present = true, .stepCount = 1, .steps = {0.5f}};
        sides[kSideB].lane1Target = LaneTarget::CutoffB;
    }
    CableCount allocate() { return allocateMotionCables(values, sides, &lanes); }

    ParamValues values = paramDefaults;
    SidePair sides;
    MotionLanes lanes;
};

TEST_F(CableAllocator, AnLfoSectionKeepsItsSweepInTheFirstFreeRow) {
    occupyRows(1);
    values[kParamModSrcFold] = 0;
    values[kParamModFoldStart] = 0.2;
    values[kParamModFoldEnd] = 0.8;
    values[kParamModFoldShift] = 0.1;
    ASSERT_TRUE(allocate().fits());
    // The amount is half the travel, (0.8 - 0.2) / 2 = 0.3, as the LFO swings both ways. Section
    // source 0 becomes row source 1, because 0 means none in a row.
    expectRow(values, 1, {1, 3, 0, 0.3, 0.4});
    // The section is emptied, so that a further pass finds nothing to move.
    EXPECT_EQ(values[kParamModFoldEnd], 0.0);
}

TEST_F(CableAllocator, SidesWithDifferentSourcesGetARowEach) {
    loadSides();
    sides[kSideA].value[kParamModSrcCutA] = 2;
    sides[kSideA].value[kParamModCutoffAEnd] = 0.5;
    sides[kSideB].value[kParamModSrcCutA] = 3;
    sides[kSideB].value[kParamModCutoffAStart] = 0.25;
    ASSERT_TRUE(allocate().fits());
    expectRow(values, 0, {3, 1, 1, 0.5, 0});
    expectRow(values, 1, {4, 1, 2, -0.25, 0.25});
    // A row's source, target and side agree in all three sets of values, but each side fills in
    // its own sweep: A keeps 0.5 in B's row too.
    expectRow(sides[kSideA].value, 1, {4, 1, 2, 0.5, 0});
    expectRow(sides[kSideB].value, 0, {3, 1, 1, -0.25, 0.25});
    EXPECT_EQ(sides[kSideB].value[kParamModCutoffAStart], 0.0);
}

TEST_F(CableAllocator, SectionsThatDoNotFitFailAndChangeNothing) {
    occupyRows(15);
    values[kParamModFoldEnd] = values[kParamModNoiseStart] = 0.5;
    const ParamValues before = values;
    const CableCount count = allocate();
    EXPECT_EQ(count.needed, 2);
    EXPECT_EQ(count.free, 1);
    EXPECT_EQ(values, before);
}

TEST_F(CableAllocator, LanesInUseAreWiredOnce) {
    splitTargetLane();
    lanes.lanes[kRatioLane].timing.enabled = true;
    // The second pass must recognise the rows of the first, so row 3 stays empty.
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(allocate().fits());
    expectRow(values, 0, {9, 5, 1, 1, 0});
    expectRow(sides[kSideA].value, 1, {9, 2, 2, 1, 0});
    expectRow(values, 2, {8, 43, 0, 1, 0});
    expectRow(values, 3, {0, 0, 0, 0, 0});
}

TEST_F(CableAllocator, ALaneThatDoesNotFitWholeGivesWayWithoutFailing) {
    occupyRows(15);
    splitTargetLane();
    // The split lane needs two rows and gets none, which leaves the last row to the ratio lane.
    // Here a pattern with a step is what puts that lane in use.
    lanes.lanes[kRatioLane].pattern = {.count = 1, .steps = {0.5f}};
    ASSERT_TRUE(allocate().fits());
    expectRow(values, 15, {8, 43, 0, 1, 0});
}

TEST_F(CableAllocator, TheWaySwitchMovesHalfOfABipolarAmountIntoTheOffset) {
    values[kParamMod1Source] = indexOf(ModSource::Motion2);
    values[kParamMod2Source] = indexOf(ModSource::Env1);
    values[kParamMod1Amount] = values[kParamMod2Amount] = 0.6;
    values[kParamMod1Way] = values[kParamMod2Way] = 1;
    values[kParamMod1Offset] = 0.1;
    ASSERT_TRUE(allocate().fits());
    // Motion2 swings both ways, so 0.6 becomes 0.3 and the offset 0.1 + 0.3 = 0.4, while Env1
    // keeps its amount. Both switches are cleared, or a further pass would halve the amount again.
    expectRow(values, 0, {9, 0, 0, 0.3, 0.4});
    expectRow(values, 1, {3, 0, 0, 0.6, 0});
    EXPECT_EQ(values[kParamMod1Way] + values[kParamMod2Way], 0.0);
}

}  // namespace
}  // namespace virela::test

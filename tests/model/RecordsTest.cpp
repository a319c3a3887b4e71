/*
 * Pins down the numbers that stored projects and presets depend on, and the edge cases of the
 * model's small records. Parameter ids and seeded patterns are compared with fixed values, so a
 * change in numbering or in the generator shows up here. The other tests feed line patterns, pitch
 * sets and ratio locks with valid and invalid input, and check that refused input leaves the
 * record as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/LinePattern.h"
#include "model/Parameters.h"
#include "model/PitchSet.h"
#include "model/RatioLockSet.h"

namespace virela {
namespace {

TEST(Parameters, KeysAndAliasesLeadToTheIdsThatProjectsStore) {
    for (const ParamSpec& spec : paramSpecs) {
        EXPECT_EQ(paramIndexByName(spec.key), spec.id);
        EXPECT_TRUE(spec.min <= spec.defaultValue && spec.defaultValue <= spec.max && spec.range() > 0.0) << spec.key;
    }
    // Names are case-sensitive, so "cutoff" leads to 7 but "Cutoff" to -1, the answer for an
    // unknown name.
    const std::pair<const char*, int> names[] = {{"voiceMode", 0},    {"cutoff", 7},    {"mix", 17},
                                                 {"mod1Source", 163}, {"oscType", 233}, {"filterSatB", 302},
                                                 {"Cutoff", -1},      {"", -1}};
    for (const auto& [key, index] : names) EXPECT_EQ(paramIndexByName(key), index) << key;
    EXPECT_EQ(paramNameTable().size(), 311u);
}

// Presets that store only a seed depend on these numbers.
TEST(LinePattern, ASeedAlwaysGivesTheSamePattern) {
    const LinePattern pattern = LineGenerator::generate(12345, 20);
    std::uint32_t checksum = 0;
    for (const auto& row : pattern.cells)
        for (const std::uint8_t cell : row) checksum = checksum * 31 + cell;
    EXPECT_EQ(pattern.rootPick, 37);
    EXPECT_EQ(pattern.pitch[63], 52505);
    EXPECT_EQ(std::ranges::count(pattern.root, 1), 18);
    EXPECT_EQ(checksum, 602174240u);
    // A second argument above 64 gives the same pattern as 64.
    EXPECT_EQ(LineGenerator::generate(1, 100), LineGenerator::generate(1, 64));
}

TEST(LinePattern, AStepEditReachesEveryDensityOrNothing) {
    LinePattern pattern = LineGenerator::generate(1, 64);
    const LinePattern before = pattern;
    // One number carries the whole edit. Its remainder by 64 is the step, 5, and 64 + 512 + 1024
    // is 25 times 64, the cell value expected below.
    const double edit = 5 + 64 + 512 + 1024 + 3 * 2048 + 12 * 262144;
    for (const double invalid : {0.0, 12.0 * 262144, edit + 0.5, edit + 128, edit + 9 * 2048, 0x1p26, std::nan("")})
        EXPECT_FALSE(applyLineStepValue(pattern, invalid)) << invalid;
    EXPECT_EQ(pattern, before);

    ASSERT_TRUE(applyLineStepValue(pattern, edit));
    for (const auto& row : pattern.cells) EXPECT_EQ(row[5], 25);
    EXPECT_EQ(pattern.pitch[5], 19114);
}

TEST(PitchSet, FoldsFrequenciesIntoOnePeriod) {
    PitchSet set;
    EXPECT_FALSE(set.assignRatios(std::array{100.0, 0.0}, 2.0));
    EXPECT_EQ(set.count, 12);
    // The first frequency is the reference: 200 folds back onto 100 and is dropped as a duplicate,
    // and 75 is 0.75 of it, which doubles to 1.5.
    ASSERT_TRUE(set.assignRatios(std::array{100.0, 200.0, 75.0}, 2.0));
    EXPECT_EQ(set.count, 2);
    EXPECT_NEAR(set.positions[1], std::log2(1.5), 1e-12);
}

TEST(RatioLockSet, RepeatsOnlyWhenItHasAPeriod) {
    const RatioLockSet repeating{{1.0, 1.5}, 2, 2.0}, single{{1.0, 1.5}, 2, 0.0};
    // With the period 2 the lock 1.5 repeats at 3, the nearest to 2.9; without a period 1.5 is the
    // highest there is.
    EXPECT_EQ(repeating.snapRatioToLock(2.9), 3.0);
    EXPECT_EQ(repeating.snapRatioToLock(23.0), 16.0);
    EXPECT_EQ(single.snapRatioToLock(2.9), 1.5);
    // Two locks fill one period, so degree -1 is 1.5 one period down, 0.75, and degree 4 lies two
    // periods up, at ratio 4 or 24 semitones.
    EXPECT_EQ(repeating.ratioLockDegreeRatio(-1.0), 0.75);
    EXPECT_NEAR(repeating.ratioLockSemitones(4.0), 24.0, 1e-12);
    for (const double degree : {-1.0, 2.0, 1e300}) EXPECT_EQ(single.ratioLockSemitones(degree), 0.0);
}

}  // namespace
}  // namespace virela

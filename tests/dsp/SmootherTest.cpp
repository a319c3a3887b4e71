/*
 * Compares the smoother with the exponential curve it follows, in three ways of running it from
 * the same start, and the random generator with its published numbers.
 */
#include "dsp/Smoother.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dsp/Random.h"

namespace virela {
namespace {

TEST(Smoother, FollowsItsTimeConstantAndComesToRestOnTheTarget) {
    Smoother plain;
    plain.setTime(10.0f, 48000.0f);
    Smoother settling = plain, reporting = plain;
    Block64 block;
    plain.process(block, 0.3f);
    EXPECT_NEAR(block.last(), 0.3 * (1.0 - std::exp(-64.0 / 480.0)), 1e-6);
    EXPECT_EQ(reporting.renderBlockLast(0.3), block.last());

    double reported = 0.0;
    // 12800 samples are over 26 time constants of 480. Float rounding still stops the plain form
    // short of 0.3, while the other two must land on it exactly. The block ends up holding the
    // settling form's output.
    for (int i = 0; i < 200; ++i) {
        plain.process(block, 0.3f);
        settling.processSettling(block, 0.3f);
        reported = reporting.renderBlockLast(0.3);
    }
    EXPECT_LT(plain.value, 0.3f);
    EXPECT_EQ(block.first(), 0.3f);
    EXPECT_EQ(reported, 0.3);
}

TEST(Random, Pcg32GivesThePublishedSequence) {
    Pcg32 random(42, 54);
    for (const std::uint32_t expected : {0xA15C02B7u, 0x7B47F409u, 0xBA1D3330u}) EXPECT_EQ(random.next(), expected);
}

}  // namespace
}  // namespace virela

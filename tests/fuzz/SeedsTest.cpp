#include <gtest/gtest.h>

#include "tests/fuzz/Targets.h"

namespace virela::test {
namespace {

// From a seed that a reader refuses, the fuzzer would hardly ever reach what lies behind the reader.
TEST(Fuzz, EverySeedIsAcceptedAndPlays) {
    for (const FuzzTarget& target : fuzzTargets())
        for (const std::string& seed : target.seeds())
            EXPECT_TRUE(target.run(seed)) << target.name << ": " << testing::PrintToString(seed);
}

}  // namespace
}  // namespace virela::test

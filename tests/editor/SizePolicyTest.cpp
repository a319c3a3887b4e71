/*
 * Checks how an editor size is chosen for a screen and how a wrong height is corrected, with plain
 * values in and out and no window.
 */
#include "editor/SizePolicy.h"

#include <gtest/gtest.h>

namespace virela::test {
namespace {

TEST(SizePolicy, TakesTheLargestStepThatFitsAndKeepsAChosenSize) {
    constexpr PixelSize kBase = kBaseEditorSize;
    constexpr PixelSize kFullHd{1920, 1040};
    // No value means that the size stays as it is. A fitting step is multiplied by the scale, as
    // 1176 by 672 at 1.5 gives 1764 by 1008, and a screen of exactly 1344 by 768 takes a smaller
    // step.
    const std::pair<SizeFacts, std::optional<PixelSize>> cases[] = {
        {{kBase, {}, false, kFullHd, 1.0}, PixelSize{1344, 768}},
        {{kBase, {}, false, PixelSize{2560, 1400}, 1.5}, PixelSize{1764, 1008}},
        {{kBase, {}, false, PixelSize{1344, 768}, 1.0}, PixelSize{1008, 576}},  // exactly on a step
        {{kBase, {}, false, PixelSize{7680, 4320}, 1.0}, PixelSize{1680, 960}},
        {{kBase, {}, false, PixelSize{800, 500}, 1.0}, kBase},
        {{kBase, {}, false, std::nullopt, 1.25}, PixelSize{1050, 600}},
        {{kBase, {}, false, kFullHd, 1e300}, PixelSize{2147483647, 2147483647}},
        {{{1008, 576}, {1008, 576}, false, kFullHd, 1.0}, PixelSize{1344, 768}},
        {{kBase, {}, true, kFullHd, 1.0}, std::nullopt},
        {{{1000, 571}, {}, false, kFullHd, 1.0}, std::nullopt},
        {{{3000, 1714}, {}, true, std::nullopt, 1.0}, std::nullopt},
        {{{3000, 1714}, {}, true, kFullHd, 1.0}, PixelSize{1344, 768}},
    };
    for (const auto& row : cases) EXPECT_EQ(chooseEditorSize(row.first), row.second) << "row " << &row - cases;
}

TEST(SizePolicy, CorrectsAHeightThatIsMoreThanAPixelOff) {
    // The proportion is 7 to 4, so a width of 1000 asks for 571. Heights of 600 and 10 are
    // replaced, while 572 is one pixel off and stays.
    EXPECT_EQ(withEditorProportions({1000, 600}).height, 571u);
    EXPECT_EQ(withEditorProportions({1000, 10}).height, 571u);
    EXPECT_EQ(withEditorProportions({1000, 572}).height, 572u);
}

}  // namespace
}  // namespace virela::test

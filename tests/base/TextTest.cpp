/*
 * Pins down the text, number and JSON helpers with worked cases at their edges, such as broken
 * UTF-8, overflow and deep nesting. The last test runs the JSON parser on four threads at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "base/FixedText.h"
#include "base/Json.h"
#include "base/NumberText.h"
#include "base/Saturate.h"

namespace virela {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(Utf8, MendsWhatABrowserWouldRefuse) {
    // A sequence that breaks off gives one mark, as E2 82 does. Overlong forms (C0 AF, E0 80 80),
    // surrogates (ED A0 80) and values above U+10FFFF (F4 90 80 80) give one mark per byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"aé€𝄞", "aé€𝄞"},   {"a\xFFz", "a?z"},       {"\xC3z", "?z"},         {"a\xE2\x82", "a?"},
        {"\xC0\xAF", "??"}, {"\xE0\x80\x80", "???"}, {"\xED\xA0\x80", "???"}, {"\xF4\x90\x80\x80", "????"},
    };
    for (const auto& [text, mended] : cases) {
        EXPECT_EQ(toValidUtf8(text), mended);
        EXPECT_EQ(isValidUtf8(text), text == mended) << mended;
    }
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
    // The characters take 1, 2 and 3 bytes, so a limit of 5 would split the last one and the cut
    // falls back to 3 bytes.
    EXPECT_EQ(truncateUtf8("aé€", 5), "aé");
    EXPECT_EQ(FixedText<5>("aé€").view(), "aé");
    EXPECT_EQ(FixedText<6>("aé€!").view(), "aé€");
}

TEST(NumberText, PrintsAsTheCLocaleDoes) {
    EXPECT_EQ(formatExact(0.1), "0.10000000000000001");
    EXPECT_EQ(formatGeneral(1e-7, 9), "1e-07");
    EXPECT_EQ(formatGeneral(4500.0, 9), "4500");
    EXPECT_EQ(formatFixed(-0.1234567, 6), "-0.123457");
    // A sign, 309 digits, the point and 6 decimals make 317.
    EXPECT_EQ(formatFixed(-1.7e308, 6).size(), 317u);
}

TEST(NumberText, ReadsTheNumberAtTheStart) {
    // Reading stops at the first character that cannot continue the number, so "1,5" gives 1.
    // Overflow gives an infinity, while a text without a number gives nothing.
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {" +1.5 kHz", 1.5}, {"-.5e1x", -5.0},         {"1,5", 1.0}, {"1e999", kInfinity}, {"-1e999", -kInfinity},
        {"1e-999", 0.0},    {"0.001e999", kInfinity}, {"+-1", {}},  {"kHz", {}},          {"", {}},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(parseNumber(text), number) << text;
    EXPECT_EQ(parseInteger("12 notes"), 12);
    EXPECT_EQ(parseInteger("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
}

TEST(Saturate, NeverLeavesTheIntegersRange) {
    EXPECT_EQ(saturateCast<int>(1e300), std::numeric_limits<int>::max());
    // This is 2^31, one above the largest int, which a float cannot hold exactly.
    EXPECT_EQ(saturateCast<int>(2147483648.0f), std::numeric_limits<int>::max());
    EXPECT_EQ(saturateCast<std::int64_t>(-kInfinity), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturateCast<unsigned>(-3.0), 0u);
    EXPECT_EQ(saturateCast<int>(std::nan("")), 0);
    // Halves go away from zero, so -2.5 gives -3. Adding 0.5 to 0.49999999999999994 would round up
    // to 1, but the right answer is 0.
    for (const double value : {-2.5, -0.5, 0.49999999999999994, 0.5, 1.5, 2.5, 2.4999})
        EXPECT_EQ(saturateRound(value), std::lround(value)) << value;
}

TEST(Json, RefusesDeepNestingButNotBracketsInStrings) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseJson(nested(64)));
    EXPECT_FALSE(parseJson(nested(65)));
    // The escaped quote leaves the string open, so the 65 brackets are text and the real depth is
    // 1.
    EXPECT_TRUE(parseJson(R"(["\")" + nested(65) + R"("])"));
}

TEST(Json, ReadsALoneHalfOfASurrogatePairAsTheReplacementCharacter) {
    // In "kept" the backslash itself is escaped, so what follows is plain text and not a
    // surrogate.
    const JsonPtr object = parseJson(
        R"({"high":"a\ud83db","low":"\uDE00","end":"\ud800","pair":"\ud83d\ude00","kept":"\\ud800","\udc00":1})");
    ASSERT_TRUE(object);
    const auto text = [&](const char* key) { return jsonString(jsonMember(object.get(), key)).value_or("missing"); };
    EXPECT_EQ(text("high"), "a\uFFFDb");
    EXPECT_EQ(text("low"), "\uFFFD");
    EXPECT_EQ(text("end"), "\uFFFD");
    EXPECT_EQ(text("pair"), "\U0001F600");
    EXPECT_EQ(text("kept"), "\\ud800");
    EXPECT_EQ(jsonNumber(jsonMember(object.get(), "\uFFFD")), 1.0);
}

TEST(Json, ReplacesMembersInPlaceAndKeepsNumbers) {
    const JsonPtr object = parseJson(R"({"Gain":1,"b":[0.1,1e-20,123456.789012345678],"huge":1e999})");
    EXPECT_FALSE(jsonNumber(jsonMember(object.get(), "huge")));
    // Matches "Gain" despite the case: the member keeps its place but takes the new spelling.
    setJsonMember(object.get(), "gain", cJSON_CreateNumber(0.5));
    setJsonMember(object.get(), "c", cJSON_CreateString("\x01"));
    EXPECT_EQ(printJson(object.get()), R"({"gain":0.5,"b":[0.1,1e-20,123456.78901234567],"huge":null,"c":"\u0001"})");
}

// Instances that hosts load on threads of their own read their states at the same time, good texts and bad.
TEST(ThreadsJson, ReadsOnManyThreadsAtOnce) {
    const auto readMany = [](std::string_view text, bool good) {
        for (int round = 0; round < 2000; ++round) ASSERT_EQ(parseJson(text) != nullptr, good) << text;
    };
    std::vector<std::jthread> readers;
    // Odd threads read the good text and even ones the broken one, so failures and successes
    // overlap.
    for (int thread = 0; thread < 4; ++thread)
        readers.emplace_back(readMany, thread % 2 ? R"({"gain":[1,2,3]})" : R"({"gain":[1,2,)", thread % 2 == 1);
}

}  // namespace
}  // namespace virela

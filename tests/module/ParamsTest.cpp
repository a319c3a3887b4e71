/*
 * Checks the plugin's parameters through the CLAP parameter extension: what is listed, what the
 * defaults are, how values read as text and which texts are understood. The Params fixture wraps
 * the extension's calls, which work on normalized values, while most expectations are written in
 * plain units and converted with paramToNormalized. Texts are tested in both directions, and the
 * last test joins them by typing back what was shown. Some texts depend on the current value of
 * another parameter, so the order of checks within a test matters.
 */
#include <map>
#include <optional>

#include "tests/support/Rig.h"

namespace virela::test {
namespace {

// The test framework builds a new fixture for each test, so a parameter set in one test is back at
// its default in the next.
struct Params : testing::Test {
    clap_param_info_t info(int index) {
        clap_param_info_t result{};
        EXPECT_TRUE(rig.params().get_info(rig.get(), static_cast<std::uint32_t>(index), &result));
        return result;
    }
    // Takes a normalized value. The buffer is filled with '#' instead of zeros, so the terminating
    // zero has to come from value_to_text and has to lie within the capacity.
    std::string textAt(int index, double normalized, std::uint32_t capacity = 64) {
        std::vector<char> text(capacity, '#');
        EXPECT_TRUE(
            rig.params().value_to_text(rig.get(), static_cast<clap_id>(index), normalized, text.data(), capacity));
        return text.data();
    }
    std::string text(int index, double plain) { return textAt(index, paramToNormalized(index, plain)); }
    // Gives the normalized value, or nothing when the plugin refuses the text. That keeps a
    // refusal apart from a valid 0.0.
    std::optional<double> typed(int index, const std::string& text) {
        double value = -1.0;
        const bool understood =
            rig.params().text_to_value(rig.get(), static_cast<clap_id>(index), text.c_str(), &value);
        return understood ? std::optional(value) : std::nullopt;
    }

    Rig rig;
};

TEST_F(Params, All303AreListedWithTheirFlagsModulesAndDefaults) {
    ASSERT_EQ(rig.params().count(rig.get()), 303u);
    std::map<std::string, int> counts;
    for (int index = 0; index < 303; ++index) {
        const clap_param_info_t param = info(index);
        EXPECT_EQ(param.id, static_cast<clap_id>(index));
        // Nothing has been changed on this rig yet, so the current value has to be the listed
        // default.
        EXPECT_EQ(param.default_value, rig.paramValue(param.id));
        // Modules and flags share one map. A parameter counts once under its module and once more
        // for each flag entry that fits, so the module counts add up to 303 while the lowercase
        // entries overlap them.
        ++counts[param.module];
        counts["hidden"] += (param.flags & CLAP_PARAM_IS_HIDDEN) != 0;
        counts["stepped"] += (param.flags & CLAP_PARAM_IS_STEPPED) != 0;
        // Counts parameters without the automatable flag. Parameter 14 below is hidden and nothing
        // else, so it counts as hidden and as manual; parameter 163 has no flags and counts only
        // as manual.
        counts["manual"] += (param.flags & CLAP_PARAM_IS_AUTOMATABLE) == 0;
    }
    const std::map<std::string, int> expected{{"Input", 12},      {"Tavro Oscillator", 42},
                                              {"Wavefolder", 17}, {"Filters", 29},
                                              {"Envelopes", 66},  {"FX", 11},
                                              {"LFOs", 21},       {"Morph", 1},
                                              {"Modulation", 96}, {"Motion Sequencers", 8},
                                              {"hidden", 74},     {"stepped", 29},
                                              {"manual", 78}};
    EXPECT_EQ(counts, expected);

    EXPECT_STREQ(info(7).name, "Filter A Cutoff");
    EXPECT_STREQ(info(7).module, "Filters");
    EXPECT_EQ(info(14).flags, CLAP_PARAM_IS_HIDDEN);
    EXPECT_EQ(info(163).flags, 0u);
    // Pattern 4 on a scale whose last step is 9.
    EXPECT_EQ(info(kParamLfo2Pattern).default_value, 4.0 / 9);
    // Indices start at 0, so 303 is the first one past the end and has to be refused.
    clap_param_info_t none{};
    EXPECT_FALSE(rig.params().get_info(rig.get(), 303, &none));
}

// A host that finds a default off by the last digit shows the knob as moved.
TEST_F(Params, TheDefaultsAreExactlyTheInitSounds) {
    // Holds only the plain values in which the init sound departs from the defaults in paramSpecs.
    std::map<int, double> init{{kParamLfo1Rate, 0.25},     {kParamLfo1Slew, 1},       {kParamLfo1ModeUI, 1},
                               {kParamLfo2Rate, 0.35},     {kParamLfo2Pattern, 4},    {kParamLfo2Slew, 1},
                               {kParamLfo2PhaseOff, 0.25}, {kParamLfo2ModeUI, 1},     {kParamEnv1CurveD, -0.3},
                               {kParamEnv1CurveR, -0.3},   {kParamMod1Source, 2},     {kParamMod1Target, 3},
                               {kParamMod1Amount, 0.04},   {kParamMod1Offset, 0.04},  {kParamMod2Source, 1},
                               {kParamMod2Target, 1},      {kParamMod2Amount, 0.075}, {kParamMod2Offset, 0.075}};
    // try_emplace leaves existing entries alone, so the values above win and the table fills in
    // the rest. Plain insertion by assignment would overwrite them.
    for (const ParamSpec& spec : paramSpecs) init.try_emplace(spec.id, spec.defaultValue);
    // Compares without a tolerance, since both sides should come from the same conversion down to
    // the last bit.
    for (const auto& [index, plain] : init)
        EXPECT_EQ(info(index).default_value, paramToNormalized(index, plain)) << paramSpecs[index].key;
    EXPECT_EQ(info(kParamCutoffB).default_value, 1.0);
}

TEST_F(Params, ValuesReadInTheirOwnUnits) {
    // Plain values that show a rule of the display: gain 2 is 20 log10(2), about +6.0 dB, while
    // gain 0 stops at -60.0 dB; an EQ value of -0.5 is half of 12 dB; voice count 3.4 rounds to 3.
    // Frequencies change to kHz at 1000. The value passes through its normalized form, so exactly
    // 1000 could land on either side of that change. The plus-minus literal is split because its
    // hex escape would otherwise swallow the digits of "12".
    const std::tuple<int, double, const char*> cases[] = {{kParamCutoffA, 1000.01, "1.0 kHz"},
                                                          {kParamCutoffA, 999, "999 Hz"},
                                                          {kParamGain, 0, "-60.0 dB"},
                                                          {kParamGain, 1, "+0.0 dB"},
                                                          {kParamGain, 2, "+6.0 dB"},
                                                          {kParamEqLo, -0.5, "-6 dB"},
                                                          {kParamCrossfader, 0.005, "A"},
                                                          {kParamCrossfader, 0.5, "50%"},
                                                          {kParamCrossfader, 0.995, "B"},
                                                          {kParamMod1Source, 13, "random"},
                                                          {kParamMod1Source, 40, "none"},
                                                          {kParamMod16Target, 57, "sat B"},
                                                          {kParamMod3Amount, 0.35, "+35%"},
                                                          {kParamMod3Offset, 0, "0%"},
                                                          {kParamMod2Side, 2, "B"},
                                                          {kParamFoldBias, -0.2, "-20%"},
                                                          {kParamResonanceB, 0.95, "100%"},
                                                          {kParamAttack, 1, "366 ms"},
                                                          {kParamRelease, 5, "1.8 s"},
                                                          {kParamEnv2Hold, 0.5, "500 ms"},
                                                          {kParamRatio, 2.5, "2.5x"},
                                                          {kParamFMIndex, 0.04, "0.04"},
                                                          {kParamOctave, -2, "-2"},
                                                          {kParamVoiceCount, 3.4, "3"},
                                                          {kParamModPitchRange, 12,
                                                           "\xC2\xB1"
                                                           "12 st"},
                                                          {kParamFoldChar, 0.5, "Serge 50%"},
                                                          {kParamLpgTone, 12, "12 partials"},
                                                          {kParamOscType, 2, "Analog"},
                                                          {kParamEnv3DivHold, 4, "1/16D"},
                                                          {kParamLfo2Pattern, 4, "breathe"},
                                                          {kParamLfoLinkRatio, 10, "2:1"},
                                                          {kParamAnDetune, 25, "25 cents"},
                                                          {kParamEnv1Repeat, 0, "off"},
                                                          {kParamEnv1Repeat, 1, "20 Hz"},
                                                          {kParamLfo1Rate, 0.25, "1 bar"}};
    for (const auto& [index, plain, expected] : cases) EXPECT_EQ(text(index, plain), expected) << paramKeys[index];

    // These two switch the units of other parameters: the LFO rate goes from bars to Hz and the
    // envelope repeat from Hz to note lengths. They have to follow the loop, which expects the
    // default units.
    rig.set(kParamLfo1ModeUI, 0);
    rig.set(kParamEnv1Sync, 1);
    EXPECT_EQ(text(kParamLfo1Rate, 0.25), "0.22 Hz");
    EXPECT_EQ(text(kParamEnv1Repeat, 1), "1/16T");
    // A capacity of 4 leaves room for three letters and the terminating zero, so "Ladder" is cut
    // to "Lad".
    EXPECT_EQ(textAt(kParamFilterTypeA, 1.0, 4), "Lad");
}

TEST_F(Params, TypedTextsFindTheirValue) {
    // Covers a bare "k", leading spaces, a number beyond the range that ends at its top, a bare
    // number taken in the unit shown (250 is ms for the glide), a unit to convert (0.1 s is 100
    // ms) and names in other letter case.
    const std::tuple<int, const char*, const char*> cases[] = {{kParamCutoffA, "2k", "2.0 kHz"},
                                                               {kParamCutoffA, " 23", "23 Hz"},
                                                               {kParamCutoffA, "1e9", "20.0 kHz"},
                                                               {kParamGlide, "250", "250 ms"},
                                                               {kParamGlide, "0.1 s", "100 ms"},
                                                               {kParamGain, "-12", "-12.0 dB"},
                                                               {kParamMod1Target, "Cutoff b", "cutoff B"},
                                                               {kParamLpgTone, "7", "7 partials"},
                                                               {kParamFoldBias, "+30", "+30%"}};
    for (const auto& [index, input, expected] : cases)
        EXPECT_EQ(textAt(index, typed(index, input).value_or(-1.0)), expected);

    // The text "2.0 kHz" fits anything from about 1950 to 2050 Hz, so the value itself is checked
    // more closely here.
    EXPECT_NEAR(paramToPlain(kParamCutoffA, typed(kParamCutoffA, "2 kHz").value()), 2000.0, 6.0);
    EXPECT_EQ(typed(kParamFilterTypeA, "Ladder"), 1.0);
    EXPECT_EQ(typed(kParamFilterTypeA, "svf"), 0.0);
    // A step can be typed by its number: 2 is the last oscillator type, which is 1.0 when
    // normalized.
    EXPECT_EQ(typed(kParamOscType, "2"), 1.0);
    // An unknown name, an empty text, a number between two steps, a text that number parsers
    // accept as not-a-number, and an unknown unit. Only the presence of a value is tested, so an
    // accepted 0.0 would fail too.
    for (const char* nonsense : {"Granular", "", "1.5", "nan", "1 parsec"})
        EXPECT_FALSE(typed(kParamOscType, nonsense)) << nonsense;
}

TEST_F(Params, EveryTextCanBeTypedBack) {
    for (int index = 0; index < kParamCount; ++index) {
        // Texts are compared instead of values because a text is rounded: typing it back may give
        // a slightly different number, which must still read the same. A refused text falls back
        // to 1.0, far from 0.0713.
        const std::string shown = textAt(index, 0.0713);
        EXPECT_EQ(textAt(index, typed(index, shown).value_or(1.0)), shown) << paramKeys[index];
    }
}

}  // namespace
}  // namespace virela::test

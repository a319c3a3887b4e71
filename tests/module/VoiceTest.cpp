/*
 * Plays short performances through the complete module and measures the audio: pitch over the
 * keyboard, envelope times, filter gains and the absence of clicks. Expected values come from
 * formulas and set times, not from stored recordings. Every render starts a new module, so no
 * sound or state carries over from one case to the next. Filter gains are ratios of two renders,
 * and clicks are judged against the steady parts of the same render, so neither needs a known
 * absolute level.
 */
#include <cmath>
#include <complex>
#include <numbers>

#include "tests/module/Take.h"

namespace virela::test {
namespace {

double hertzOf(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

TEST(Voice, IsInTuneOverTheKeyboardAtEveryRate) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        Take take{.sampleRate = rate};
        take.set({{kParamFMIndex, 0.04}, {kParamFold, 1.8}});
        // Nine keys from 21 to 125. A step of 13 is an octave and a semitone, so each note also
        // has a different name.
        const auto keyOf = [](int n) { return 21 + 13 * n; };
        constexpr int kNotes = 9;
        for (int n = 0; n < kNotes; ++n) take.note(keyOf(n), 0.8, n, n + 0.95);

        const std::vector<float> audio = take.render(kNotes);
        for (int n = 0; n < kNotes; ++n) {
            // The span skips the first 50 ms of the note and stops where its key is released.
            const double heard = Spectrum(take.between(audio, n + 0.05, n + 0.95), rate).peakHz();
            EXPECT_NEAR(cents(heard, hertzOf(keyOf(n))), 0.0, 3.0) << "key " << keyOf(n) << " at " << rate;
        }
    }
}

TEST(Voice, EnvelopesTakeTheTimesThatAreSet) {
    // The one-pole model's time constant as a share of the set time. Stages aim a tenth past their
    // end, so half is reached after ln(1.1 / 0.6) = 0.606 time constants: for an attack of 2 s, 2
    // * 0.159 * 0.606 = 0.193 s.
    const double onePole = 1.0 / (2 * std::numbers::pi);
    const struct {
        const char* name;
        Values values;
        // Counted from the note's start, with the release beginning at 1 s. Delay, hold and half
        // the decay give 0.1 + 0.2 + 0.15 = 0.45. Key 96 is three octaves above 60, so tracking of
        // 2/3 quarters the times: an attack of 1.6 s becomes 0.4 s, halfway at 0.2. Half velocity
        // stretches the attack of 0.01 s by the root of 2000 to 0.447 s, halfway at 0.224.
        double halfwayUp, halfwayDown;  // for a key that is held for a second
        bool segments = true;
    } cases[]{
        {"attack and release", {{kParamAttack, 0.4}, {kParamRelease, 0.6}}, 0.2, 1.3},
        {"delay, hold and decay",
         {{kParamEnv1Delay, 0.1}, {kParamEnv1Hold, 0.2}, {kParamDecay, 0.3}, {kParamSustain, 0}},
         0.1,
         0.45},
        {"curves",
         {{kParamAttack, 0.4}, {kParamEnv1CurveGlob, 0.5}, {kParamRelease, 1}, {kParamEnv1CurveR, -0.5}},
         0.4 * 0.7851,
         1.2149},
        {"a quarter and an eighth", {{kParamEnv1Sync, 1}, {kParamEnv1DivRelease, 6}}, 0.25, 1.125},
        {"key tracking", {{kParamAttack, 1.6}, {kParamRelease, 4}, {kParamEnv1KeyTrack, 2.0 / 3}}, 0.2, 1.5},
        {"a stage modulated by velocity",
         {{kParamAttack, 0.01}, {kParamMod1Source, 5}, {kParamMod1Target, 44}, {kParamMod1Amount, 1}},
         0.005 * std::sqrt(2000.0),
         1.0},
        {"the one-pole model",
         {{kParamAttack, 2}, {kParamRelease, 3}},
         2 * onePole * std::log(1.1 / 0.6),
         1 + 3 * onePole * std::log(1.1 / 0.6),
         false},
    };
    // Serves only to ask for the latency, which delays all audio and is taken off the measured
    // times.
    Rig rig;
    const double latency = rig.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY).get(rig.get()) / Rig::kSampleRate;
    for (const auto& [name, values, halfwayUp, halfwayDown, segments] : cases) {
        Take take;
        if (!segments) take.stateMembers = R"("envFeel":1)";
        const std::vector<float> audio =
            take.set({{kParamVelAmp, -1}, {kParamVelCurve, 1}}).set(values).note(96, 0.5, 0, 1).render(1.6);
        // Half of the take's own peak, so the level of the sound does not matter. Key 96 is at
        // 2093 Hz, so waiting for the wave to swing past the threshold costs less than half a
        // millisecond.
        const auto isLoud = [half = peak(audio) / 2](float sample) { return std::abs(sample) > half; };
        const auto heardAt = [&](auto frames) { return static_cast<double>(frames) / take.sampleRate - latency; };
        const double up = heardAt(std::ranges::find_if(audio, isLoud) - audio.begin());
        // Searching backwards finds the last loud sample, and the distance to the reverse end is
        // its index plus one.
        const double down = heardAt(audio.rend() - std::find_if(audio.rbegin(), audio.rend(), isLoud));

        // Each key runs up to 4 % fast or slow.
        EXPECT_NEAR(up, halfwayUp, 0.04 * halfwayUp + 0.003) << name;
        // Only the time since the release may stretch: for 1.3 that is 4 % of 0.3. A value below 1
        // counts in full, since its fall begins before the key is let go.
        EXPECT_NEAR(down, halfwayDown, 0.04 * std::fmod(halfwayDown, 1.0) + 0.004) << name;
    }
}

// The gain of a filter setting at a key's pitch.
double filterGainDb(const Values& values, int key) {
    Take take;
    // The same note is rendered twice and only the filter settings differ, so the quotient of the
    // two levels is the gain of the filter alone.
    const std::vector<float> open = take.note(key, 0.1).render(0.3);
    const std::vector<float> filtered = take.set(values).render(0.3);
    const auto level = [&](const std::vector<float>& audio) {
        return Spectrum(take.between(audio, 0.1, 0.3), take.sampleRate)
            .peakAmplitude(hertzOf(key) * 0.9, hertzOf(key) * 1.1);
    };
    return decibels(level(filtered) / level(open));
}

TEST(Voice, StateVariableFiltersHaveTheirTextbookCurves) {
    constexpr double kVoicing[]{0.783, 1.236, 1.0, 1.0};  // where each mode puts its corner at 1 kHz
    for (const auto& [mode, cutoff, resonance] : {std::array{kParamFilterModeA, kParamCutoffA, kParamResonanceA},
                                                  {kParamFilterModeB, kParamCutoffB, kParamResonanceB}}) {
        for (int choice = 0; choice < 4; ++choice) {
            // From 247 Hz to 3136 Hz, which is on both sides of the corner.
            for (const int key : {59, 79, 88, 103}) {
                const auto warped = [](double hz) { return std::tan(std::numbers::pi * hz / Rig::kSampleRate); };
                // The tangent is the frequency warping of the bilinear transform, so the analogue
                // formula holds right up the spectrum. At the corner s is i, and the low-pass
                // gives 1 / 0.5, about +6 dB.
                const std::complex<double> s(0.0, warped(hertzOf(key)) / warped(1000.0 * kVoicing[choice]));
                // In the order of the mode parameter: low-pass, high-pass, band-pass and notch.
                const std::complex<double> numerators[]{1.0, s * s, s, s * s + 1.0};
                const double expected = decibels(std::abs(numerators[choice] / (s * s + 0.5 * s + 1.0)));
                EXPECT_NEAR(filterGainDb({{mode, choice}, {cutoff, 1000}, {resonance, 0.5}}, key), expected, 0.4)
                    << paramKeys[mode] << " " << choice << ", key " << key;
            }
        }
    }
}

TEST(Voice, FiltersCombineTrackAndFallAsSteeplyAsTheirPolesSay) {
    // The gain at 1319 Hz less the gain at 659 Hz, both far above the corner. Each pole takes 6 dB
    // an octave: two make -12, and four make -24, from two filters in a row or one ladder. With
    // route 1 the pair falls no faster than a single filter. Full key tracking moves the corner
    // along with the note, so both gains are equal.
    const auto octaveDb = [](const Values& values) { return filterGainDb(values, 88) - filterGainDb(values, 76); };
    EXPECT_NEAR(octaveDb({{kParamCutoffA, 150}}), -12.0, 0.7);
    EXPECT_NEAR(octaveDb({{kParamCutoffA, 150}, {kParamCutoffB, 150}}), -24.0, 1.2);
    EXPECT_NEAR(octaveDb({{kParamCutoffA, 150}, {kParamCutoffB, 150}, {kParamFilterRoute, 1}}), -12.0, 0.7);
    EXPECT_NEAR(octaveDb({{kParamCutoffA, 150}, {kParamFilterTypeA, 1}}), -24.0, 1.2);
    EXPECT_NEAR(octaveDb({{kParamCutoffA, 100}, {kParamKeyTrackA, 1}}), 0.0, 0.7);
}

// A smooth low note bends very little from sample to sample, so any step or corner stands out.
double sharpestCorner(Samples signal) {
    // The second difference of a sine is at most its amplitude times the square of its phase step:
    // for key 50 at 48 kHz, 0.0192 squared, or 0.00037. A jump of height h adds about h. Fewer
    // than three samples give zero.
    double sharpest = 0.0;
    for (std::size_t i = 2; i < signal.size(); ++i)
        sharpest = std::max<double>(sharpest, std::abs(signal[i] - 2 * signal[i - 1] + signal[i - 2]));
    return sharpest;
}

// Of the peak. The dip between the Carrier shape and the others turns at pi / 256.
constexpr double kAllowedCorner = 0.0125;
// For key 50, at 147 Hz, the later ones fall about 0.21, 0.40 and 0.81 of a cycle after the first.
constexpr double kMoments[]{0.2, 0.2014, 0.2027, 0.2055};  // different phases of the note

// The event under test has to fall between 0.19 s and 0.5 s. The spans on either side show how
// sharply the sound bends by itself, and the larger value counts because a released note leaves
// the later span quiet or silent.
void expectNoClick(const Take& take, const std::string& name) {
    const std::vector<float> audio = take.render(0.6);
    const double steady =
        std::max(sharpestCorner(take.between(audio, 0.1, 0.19)), sharpestCorner(take.between(audio, 0.5, 0.6)));
    // Silence has no corners and would pass the next check.
    ASSERT_GT(peak(audio), 0.005) << name;
    EXPECT_LT(sharpestCorner(take.between(audio, 0.19, 0.5)), 1.5 * steady + kAllowedCorner * peak(audio)) << name;
}

TEST(Voice, DoesNotClickWhenItIsStolenRetriggeredOrReleased) {
    const std::pair<const char*, Values> sounds[]{
        {"a sine", {}},
        {"a folded sound", {{kParamFold, 3}, {kParamFMIndex, 0.1}}},
        {"the Scale fold", {{kParamFold, 3}, {kParamFoldType, 3}}},
        {"the Analog oscillator", {{kParamOscType, 1}, {kParamCutoffA, 800}}},
        {"the low-pass gate", {{kParamLpg, 1}}},
        {"a resonant ladder", {{kParamFilterTypeA, 1}, {kParamCutoffA, 600}, {kParamResonanceA, 0.6}}},
        {"the shortest envelope", {{kParamAttack, 0.001}, {kParamRelease, 0.001}}},
    };
    for (const auto& [name, values] : sounds) {
        for (const double moment : kMoments) {
            Take base;
            // With a single voice, the second note has to take it from the first.
            base.set(values).set({{kParamVoiceCount, 1}});
            expectNoClick(Take(base).note(50, 1).note(43, 0.4, moment), std::string("stealing ") + name);
            expectNoClick(Take(base).note(50, 1, 0, moment), std::string("releasing ") + name);
            // The first key is let go at 0.15 s with a release of a second, so it is still fading
            // when the key is struck again.
            expectNoClick(Take(base).set({{kParamRelease, 1}}).note(50, 0.3, 0, 0.15).note(50, 1, moment),
                          std::string("repeating ") + name);
        }
    }
}

TEST(Voice, DoesNotClickOnAnySwitch) {
    const std::pair<ParamId, double> switches[]{
        {kParamOscType, 1},     {kParamShapeMode, 1},   {kParamShapeMode, 2},   {kParamFoldType, 3},
        {kParamFoldPlace, 1},   {kParamFilterModeA, 1}, {kParamFilterModeB, 2}, {kParamFilterTypeA, 1},
        {kParamFilterTypeB, 1}, {kParamFilterRoute, 1}, {kParamFilterSat, 0.5}, {kParamDriveA, 0.5},
        {kParamLpg, 1},         {kParamOctave, -1},     {kParamSustain, 0.2},   {kParamVelTimbre, -1},
        {kParamLpgSource, 2},   {kParamMod1Target, 53}, {kParamMod1Side, 2},    {kParamVelFold, -0.2}};
    for (const auto& [param, value] : switches) {
        for (const double moment : kMoments) {
            Take take;
            // The comparison gives 1 or 0: the gate is on from the start only when its source is
            // the thing that is switched.
            take.set({{kParamFold, 2.5}, {kParamLpg, param == kParamLpgSource}, {kParamEnv3Decay, 0.01}});
            if (param == kParamShapeMode) take.set({{kParamShape, 0.05}, {kParamFold, 1}});

            // A closed filter would round off the click of a switch ahead of it.
            const bool aheadOfFilters = param == kParamOscType || param == kParamShapeMode || param == kParamFoldType;
            if (!aheadOfFilters) take.set({{kParamCutoffA, 1500}, {kParamCutoffB, 3000}});
            // A live route gives the switches of modulation target and side something to act on.
            take.route(0, ModSource::Velocity, ModTarget::FoldBias, 0.3).note(50, 0.8);
            // Where the parameter stands at the start, from the take or else its default. It must
            // be read before the take is changed below, as the second run starts at the new value
            // and goes back to this one.
            const double before = take.values.contains(param) ? take.values[param] : paramDefaults[param];
            expectNoClick(Take(take).change(moment, param, value), std::string("raising ") + paramKeys[param]);
            expectNoClick(take.set({{param, value}}).change(moment, param, before),
                          std::string("restoring ") + paramKeys[param]);
        }
    }
}

}  // namespace
}  // namespace virela::test

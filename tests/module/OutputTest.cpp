#include <xmmintrin.h>

#include <algorithm>
#include <cfenv>

#include "tests/module/PureTone.h"

namespace virela::test {
namespace {

using namespace hosting;

// What a voice plays is heard exactly the reported latency after it was asked for, its envelope as well as its sound
// ahead of the filters, and what the filters do to it: each filter hears its controls as late as its sound. The master
// chain comes after the voices' filters, so its own controls take only the limiter's lookahead.
TEST(Output, LagsByExactlyTheReportedLatency) {
    constexpr std::uint32_t kChangeAt = 4096;
    const auto lagOf = [](const Event& event) {
        PureTone steady, changed;
        const std::vector<float> before = steady.play({noteOnEvent(69, 0.8)}, 8192);
        const std::vector<float> after = changed.play({noteOnEvent(69, 0.8), atFrame(kChangeAt, event)}, 8192);
        return std::ranges::mismatch(before, after).in1 - before.begin() - kChangeAt;
    };
    Rig rig;
    const std::uint32_t latency = rig.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY).get(rig.get());
    EXPECT_EQ(lagOf(paramEvent(kParamFold, 0.2)), latency);
    for (const ParamId filter : {kParamCutoffA, kParamCutoffB, kParamResonanceB})
        EXPECT_EQ(lagOf(paramEvent(filter, 0.2)), latency) << paramKeys[filter];
    // The release eases in, and its first few samples keep the level to the last bit.
    EXPECT_NEAR(lagOf(noteOffEvent(69)), latency, 4);
    EXPECT_EQ(lagOf(paramEvent(kParamGain, 0.2)), 32);
}

TEST(Output, OversAreHeldAtTheCeilingAndTheLevelComesBack) {
    constexpr double kCeiling = 0.870964;
    std::vector<Event> chord;
    for (const int key : {36, 43, 48, 55, 60, 64, 67, 72}) chord.push_back(noteOnEvent(key, 1.0));
    const std::vector<float> quiet = PureTone().play(chord, 48000);
    const double toFullGain = 2.0 / paramDefaults[kParamGain];
    ASSERT_GT(peak(quiet) * toFullGain, 1.5);

    chord.push_back(atFrame(12000, paramEvent(kParamGain, paramToNormalized(kParamGain, paramDefaults[kParamGain]))));
    const std::vector<float> loud = PureTone({{kParamGain, 2.0}}).play(chord, 48000);
    EXPECT_LT(peak(loud), kCeiling * 1.005);
    EXPECT_GT(peak(loud), kCeiling * 0.95);
    EXPECT_LT(differenceDb(Samples(loud).last(4800), Samples(quiet).last(4800)), -60.0);
}

// A host may leave any rounding mode set on its audio thread, and finds it there again after each call. Denormal
// numbers stay flushed to zero, as the audio thread's own mode.
struct HostRounding {
    explicit HostRounding(int mode) : mode(mode) {
        EXPECT_EQ(std::fesetround(mode), 0);
        _mm_setcsr(_mm_getcsr() & ~kFlushing);
        controls = _mm_getcsr() & ~kExceptionFlags;
    }
    ~HostRounding() {
        std::fesetround(FE_TONEAREST);
        _mm_setcsr(csrBefore);
    }

    void expectItsModesBack() const {
        EXPECT_EQ(std::fegetround(), mode);
        const unsigned now = _mm_getcsr() & ~kExceptionFlags;
        EXPECT_EQ(now & ~kFlushing, controls) << std::hex << now << " for " << controls;
        EXPECT_EQ(now & kFlushing, kFlushing);
    }

    static constexpr unsigned kFlushing = 1u << 15 | 1u << 6;  // flush to zero, denormals are zero
    static constexpr unsigned kExceptionFlags = 0x3Fu;
    const unsigned csrBefore = _mm_getcsr();
    const int mode;
    unsigned controls = 0;
};

TEST(Output, ANoteHasTheSameHarmonicsUnderEveryRoundingModeAndTheHostGetsItsModeBack) {
    constexpr double kHz = 220.0;
    const auto harmonicsUnder = [&](int rounding) {
        std::vector<float> audio;
        {
            const HostRounding host(rounding);
            PureTone rig;
            audio = rig.play({noteOnEvent(57, 0.8)}, PureTone::kFrames);
            host.expectItsModesBack();
        }
        const Samples settled = Samples(audio).last(16384);
        std::vector<double> levels;
        for (int harmonic = 1; harmonic <= 7; ++harmonic)
            levels.push_back(decibels(amplitudeAt(settled, harmonic * kHz, Rig::kSampleRate)));
        return levels;
    };
    const std::vector<double> nearest = harmonicsUnder(FE_TONEAREST);
    ASSERT_GT(nearest[0], -40.0);
    for (const int rounding : {FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
        const std::vector<double> heard = harmonicsUnder(rounding);
        for (int harmonic = 1; harmonic <= 7; ++harmonic) {
            const double reference = nearest[harmonic - 1] - nearest[0];
            const double level = heard[harmonic - 1] - heard[0];
            // Levels far below the fundamental only need to stay far below it.
            EXPECT_NEAR(std::max(level, -100.0), std::max(reference, -100.0), 1.0)
                << "harmonic " << harmonic << " under rounding mode " << rounding;
        }
    }
}

TEST(Output, TheReverbFallsBySixtyDecibelsInItsDecayTime) {
    for (const double seconds : {0.5, 1.5, 4.0}) {
        PureTone rig({{kParamMix, 1}, {kParamRevDecay, seconds}, {kParamDamping, 0}, {kParamRelease, 0.001}});
        std::vector<Event> burst;
        for (const int key : {79, 81, 83, 84, 86, 88})
            burst.insert(burst.end(), {noteOnEvent(key, 1.0), atFrame(960, noteOffEvent(key))});

        constexpr std::uint32_t kBuildUp = 9600;
        const auto third = static_cast<std::uint32_t>(seconds * Rig::kSampleRate / 3);
        const std::vector<float> audio = rig.play(burst, kBuildUp + 3 * third);
        const double early = decibels(rms(Samples(audio).subspan(kBuildUp, third)));
        const double late = decibels(rms(Samples(audio).last(third)));
        EXPECT_NEAR(early - late, 40.0, 6.0) << seconds << " s";
    }
}

}  // namespace
}  // namespace virela::test

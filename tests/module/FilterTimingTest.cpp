#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "tests/module/Take.h"

namespace virela::test {
namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

// The partial at `hz`, as seen through a Hann window of four of its periods that starts every `hop` samples.
std::vector<Complex> demodulated(Samples x, double hz, double rate, std::size_t hop) {
    const auto length = static_cast<std::size_t>(std::lround(4.0 * rate / hz));
    std::vector<Complex> turned(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        turned[i] = static_cast<double>(x[i]) * std::polar(1.0, -2.0 * pi * hz * static_cast<double>(i) / rate);
    std::vector<double> window(length);
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i) sum += window[i] = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / length);

    std::vector<Complex> out;
    for (std::size_t start = 0; start + length <= x.size(); start += hop) {
        Complex z;
        for (std::size_t i = 0; i < length; ++i) z += turned[start + i] * window[i];
        out.push_back(z * (2.0 / sum));
    }
    return out;
}

// The largest distance in cents of the partial's instantaneous frequency from `hz`.
double largestBendCents(Samples x, double hz, double rate) {
    constexpr std::size_t kHop = 4;
    const std::vector<Complex> z = demodulated(x, hz, rate, kHop);
    double largest = 0.0;
    for (std::size_t i = 1; i < z.size(); ++i) {
        const double turn = std::arg(z[i] / z[i - 1]) / (2.0 * pi);
        largest = std::max(largest, std::abs(cents(hz + turn * rate / kHop, hz)));
    }
    return largest;
}

// How many samples later than in `reference` the partial at `hz` is, from its phase.
double delayAgainst(Samples x, Samples reference, double hz, double rate) {
    const std::vector<Complex> a = demodulated(x, hz, rate, 64), b = demodulated(reference, hz, rate, 64);
    Complex turn;
    for (std::size_t i = 0; i < a.size(); ++i) turn += a[i] * std::conj(b[i]);
    return -std::arg(turn) / (2.0 * pi * hz) * rate;
}

// The level in dB of all that lies above 6 kHz, in frames of 256 samples every 64.
std::vector<double> topLevels(Samples x, double rate) {
    constexpr std::size_t kFrame = 256, kHop = 64;
    const auto lowest = static_cast<std::size_t>(std::ceil(6000.0 * kFrame / rate));
    std::vector<std::vector<Complex>> kernels;
    for (std::size_t bin = lowest; bin <= kFrame / 2; ++bin) {
        std::vector<Complex>& kernel = kernels.emplace_back(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double phase = 2.0 * pi * (i + 0.5) / kFrame;
            const double w =
                0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
            kernel[i] = w * std::polar(1.0, -2.0 * pi * static_cast<double>(bin * i) / kFrame);
        }
    }
    std::vector<double> levels;
    for (std::size_t start = 0; start + kFrame <= x.size(); start += kHop) {
        double energy = 1e-30;
        for (const std::vector<Complex>& kernel : kernels) {
            Complex sum;
            for (std::size_t i = 0; i < kFrame; ++i) sum += static_cast<double>(x[start + i]) * kernel[i];
            energy += std::norm(sum);
        }
        levels.push_back(10.0 * std::log10(energy));
    }
    return levels;
}

// How far the top rises during a change above the louder of its steady levels before and after, in dB.
double topFlare(Samples before, Samples during, Samples after, double rate) {
    const auto median = [&](Samples x) {
        std::vector<double> levels = topLevels(x, rate);
        std::ranges::nth_element(levels, levels.begin() + std::ssize(levels) / 2);
        return levels[levels.size() / 2];
    };
    return std::ranges::max(topLevels(during, rate)) - std::max(median(before), median(after));
}

constexpr double kVelocity = 0.05;  // a quiet note, so that the stages barely change its sound
constexpr double kChangeAt = 0.2, kReturnAt = 0.45, kSeconds = 0.7;

struct Change {
    int param;
    double to;
};

// Every setting leaves the output as late as the plainest patch, that is the reported latency, and no change of the
// filters' stages, types or route bends the note's pitch or ticks. Each stage is in line with the clean signal whether
// it is on or not, so a stage that comes in or a type that changes is a crossfade between signals already in line.
TEST(FilterTiming, EverySettingIsAsLateAsTheReportedLatencyAndNoChangeBendsOrTicks) {
    const auto lfo = [](double hz, ModTarget target) {
        Take take;
        take.set({{kParamLfo1Rate, std::log(hz / 0.05) / std::log(400.0)}}).route(0, ModSource::Lfo1, target, 0.2);
        return take;
    };
    const struct Case {
        const char* name;
        Take setting;
        std::vector<Change> changes;
        double allowedCents = 5.0;
        int key = 81;
        double sampleRate = Rig::kSampleRate;
    } cases[] = {
        {"saturation A", Take{}, {{kParamFilterSat, 0.2}}},
        {"drive A", Take{}, {{kParamDriveA, 0.3}}},
        {"saturation and drive A", Take{}, {{kParamFilterSat, 0.2}, {kParamDriveA, 0.3}}},
        {"all four stages",
         Take{},
         {{kParamFilterSat, 0.2}, {kParamDriveA, 0.3}, {kParamFilterSatB, 0.2}, {kParamDriveB, 0.3}}},
        {"a jump of the saturation", Take{}.set({{kParamFilterSat, 0.3}}), {{kParamFilterSat, 1}}},
        {"a saturation that falls to none", Take{}.set({{kParamFilterSat, 1}}), {{kParamFilterSat, 0}}},
        {"a jump of the drive", Take{}.set({{kParamDriveA, 0.3}}), {{kParamDriveA, 1}}},
        {"the type of A", Take{}, {{kParamFilterTypeA, 1}}, 50.0},
        {"the type of A, high", Take{}, {{kParamFilterTypeA, 1}}, 50.0, 93},
        {"the type of B", Take{}.set({{kParamDriveB, 0.3}}), {{kParamFilterTypeB, 1}}, 50.0},
        {"the route with stages on",
         Take{}.set({{kParamFilterSat, 0.2}, {kParamDriveB, 0.3}, {kParamFilterTypeB, 1}}),
         {{kParamFilterRoute, 1}}},
        {"parallel ladders with drives",
         Take{}.set({{kParamFilterRoute, 1}}),
         {{kParamFilterTypeA, 1}, {kParamFilterTypeB, 1}, {kParamDriveA, 0.3}, {kParamDriveB, 0.3}},
         50.0},
        {"a slow LFO across no saturation", lfo(1.0, ModTarget::SatA), {}},
        {"a fast LFO across no saturation", lfo(20.0, ModTarget::SatA), {}},
        {"a fast LFO across no drive", lfo(20.0, ModTarget::DriveA), {}},
        {"saturation and drive at 96 kHz", Take{}, {{kParamFilterSat, 0.2}, {kParamDriveA, 0.3}}, 5.0, 81, 96000},
        {"the type at 44.1 kHz", Take{}, {{kParamFilterTypeA, 1}}, 50.0, 81, 44100},
    };

    for (const Case& c : cases) {
        const double hz = 440.0 * std::exp2((c.key - 69) / 12.0);
        Take plainest{.sampleRate = c.sampleRate};
        plainest.note(c.key, kVelocity);
        const std::vector<float> reference = plainest.render(kSeconds);

        Take take = c.setting;
        take.sampleRate = c.sampleRate;
        take.note(c.key, kVelocity);
        for (const Change& change : c.changes) {
            const double from = c.setting.values.contains(change.param) ? c.setting.values.at(change.param)
                                                                        : paramDefaults[change.param];
            take.change(kChangeAt, change.param, change.to).change(kReturnAt, change.param, from);
        }
        const std::vector<float> audio = take.render(kSeconds);

        // Steady before, after and back: each span holds one setting.
        const double spans[][2] = {{0.1, kChangeAt}, {kChangeAt + 0.1, kReturnAt}, {kReturnAt + 0.15, kSeconds}};
        for (const auto& [from, until] : spans)
            EXPECT_NEAR(delayAgainst(take.between(audio, from, until), take.between(reference, from, until), hz,
                                     take.sampleRate),
                        0.0, 1.0)
                << c.name << " from " << from << " s";
        EXPECT_LT(largestBendCents(take.between(audio, 0.1, kSeconds), hz, take.sampleRate), c.allowedCents) << c.name;
        if (c.changes.empty()) continue;
        for (const double at : {kChangeAt, kReturnAt}) {
            const double steadyUntil = at == kChangeAt ? kReturnAt : kSeconds;
            EXPECT_LT(topFlare(take.between(audio, at - 0.08, at), take.between(audio, at, at + 0.1),
                               take.between(audio, steadyUntil - 0.08, steadyUntil), take.sampleRate),
                      10.0)
                << c.name << " at " << at << " s";
        }
    }
}

// Stages blend with a clean signal that is only delayed, so a light setting leaves the top of a bright note as it was.
TEST(FilterTiming, TheLightestStagesKeepTheTop) {
    constexpr double kLightest = 0.002;
    const struct {
        const char* name;
        std::vector<ParamId> stages;
        double allowedAt18, allowedAt20;  // dB
    } cases[] = {
        {"saturation A", {kParamFilterSat}, 0.5, 1.5},
        {"drive A", {kParamDriveA}, 0.5, 1.5},
        {"saturation B", {kParamFilterSatB}, 0.5, 1.5},
        {"drive B", {kParamDriveB}, 0.5, 1.5},
        {"all four", {kParamFilterSat, kParamDriveA, kParamFilterSatB, kParamDriveB}, 1.5, 3.0},
    };
    Take saw;
    saw.set({{kParamOscType, 1}, {kParamAnDetune, 0}, {kParamAnOsc2Level, 1}, {kParamShape, 1.0 / 3.0}}).note(45, 0.8);
    const auto topOf = [&](const Take& take) {
        const std::vector<float> audio = take.render(0.4);
        const Spectrum spectrum(take.between(audio, 0.1, 0.4), take.sampleRate);
        return std::array{decibels(spectrum.peakAmplitude(17500, 18500)),
                          decibels(spectrum.peakAmplitude(19500, 20500))};
    };
    const auto open = topOf(saw);
    ASSERT_GT(open[1], -90.0);
    for (const auto& c : cases) {
        Take take = saw;
        for (const ParamId stage : c.stages) take.set({{stage, kLightest}});
        const auto top = topOf(take);
        EXPECT_NEAR(top[0], open[0], c.allowedAt18) << c.name << " at 18 kHz";
        EXPECT_NEAR(top[1], open[1], c.allowedAt20) << c.name << " at 20 kHz";
    }
}

// A note that takes over a sounding voice leaves the old sound to a tail, which fades it out. What the voice's filters
// still hold of the old sound belongs to that tail as well: the voice must not play it a second time.
TEST(FilterTiming, ANoteThatTakesOverAVoiceLeavesTheOldSoundToItsTail) {
    const struct {
        const char* name;
        Values values;
    } cases[] = {
        {"a stolen voice", {{kParamVoiceCount, 1}}},
        {"a mono retrigger", {{kParamVoiceMode, 1}}},
        {"a stolen voice with stages on", {{kParamVoiceCount, 1}, {kParamFilterSat, 0.5}, {kParamDriveB, 0.5}}},
        {"a stolen voice through the gate", {{kParamVoiceCount, 1}, {kParamLpg, 1}}},
    };
    constexpr double kStealAt = 0.2;
    constexpr std::size_t kLimiterLookahead = 32, kBlockSize = 64, kWindow = 16;
    Rig rig;
    const std::size_t latency = rig.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY).get(rig.get());
    for (const auto& c : cases) {
        Take held;
        held.set({{kParamOscType, 1}, {kParamAnDetune, 0}, {kParamAnOsc2Level, 1}, {kParamShape, 1.0 / 3.0}})
            .set({{kParamCutoffA, 2000}, {kParamRelease, 0.3}})
            .set(c.values)
            .note(57, 0.8, 0.0, 0.5);
        Take stolen = held;
        stolen.note(64, 0.8, kStealAt);
        const std::vector<float> alone = held.render(0.3), taken = stolen.render(0.3);

        // The voice closes the old sound as it reaches the filters, and opens again for the new note: from the
        // limiter's lookahead on, until what the voice closed has come through, the old sound is only the fading tail.
        double louder = -200.0;
        const std::size_t steal = held.frames(kStealAt);
        for (std::size_t at = steal + kLimiterLookahead; at < steal + latency + kBlockSize; at += kWindow) {
            const double level = rms(Samples(alone).subspan(at, kWindow));
            ASSERT_GT(level, 0.005) << c.name;
            louder = std::max(louder, decibels(rms(Samples(taken).subspan(at, kWindow)) / level));
        }
        EXPECT_LT(louder, 1.5) << c.name;
    }
}

}  // namespace
}  // namespace virela::test

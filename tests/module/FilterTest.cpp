#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "tests/module/Take.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

// A mono 32-bit float file of one second of a sine at middle C, which the Granular oscillator plays at its pitch.
std::string sineWavFile(double amplitude) {
    constexpr int kFrames = 48000;
    std::string bytes = "RIFF" + u32(36 + 4 * kFrames) + "WAVEfmt " + u32(16) + u16(3) + u16(1) + u32(48000) +
                        u32(192000) + u16(4) + u16(32) + "data" + u32(4 * kFrames);
    for (int frame = 0; frame < kFrames; ++frame)
        bytes += f32(static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 261.6256 * frame / 48000.0)));
    return bytes;
}

constexpr double kSegmentSeconds = 0.15;  // for each cutoff, of which the last 0.09 s are measured

// The level in dB of each of `count` segments of the take, each `seconds` long, over all but its first 0.4.
std::vector<double> levelsOfSegments(const Take& take, std::size_t count, double seconds) {
    const std::vector<float> audio = take.render(count * seconds);
    std::vector<double> levels;
    for (std::size_t n = 0; n < count; ++n)
        levels.push_back(decibels(rms(take.between(audio, (n + 0.4) * seconds, (n + 1.0) * seconds))));
    return levels;
}

// The level in dB of one held note while filter A's cutoff steps through `cutoffs`, one value per segment.
std::vector<double> levelsOverCutoffs(Take take, int key, const std::vector<double>& cutoffs) {
    for (std::size_t n = 0; n < cutoffs.size(); ++n) take.change(n * kSegmentSeconds, kParamCutoffA, cutoffs[n]);
    take.note(key, 0.8);
    return levelsOfSegments(take, cutoffs.size(), kSegmentSeconds);
}

TEST(Filters, SaturationKeepsTheLevelOfSmallSignalsAndOfOrdinaryNotes) {
    const TempFolder folder;
    std::string quietSine = folder.write("quiet.wav", sineWavFile(0.01));
    std::ranges::replace(quietSine, '\\', '/');
    const struct {
        const char* name;
        Take take;
        double toleranceDb(double saturation) const { return quiet ? 1.0 : saturation <= 0.25 ? 3.0 : 6.0; }
        bool quiet;
    } sounds[] = {
        {"a -40 dBFS sine",
         Take{.stateMembers = R"("envFeel":2,"samplePath":")" + quietSine + "\""}.set({{kParamOscType, 2}}), true},
        {"a note at full level", Take{}, false},
    };
    const std::vector<double> cutoffs{20, 50, 125, 320, 800, 2000, 5000, 20000};
    // A note a tenth above a notch is where a filter that bends its integrators too far moves the notch most.
    const struct {
        double sampleRate;
        int key;
    } plays[] = {{48000, 45}, {48000, 33}, {44100, 45}, {96000, 45}};
    for (const auto& [rate, key] : plays) {
        for (const auto& sound : sounds) {
            for (int mode = 0; mode < 4; ++mode) {
                Take plain = sound.take;
                plain.sampleRate = rate;
                plain.set({{kParamFilterModeA, mode}});
                const std::vector<double> expected = levelsOverCutoffs(plain, key, cutoffs);
                // Where the filter leaves less of the note than that, what is left is too faint to matter.
                const double floorDb = std::ranges::max(expected) - 30.0;
                for (const double saturation : {0.05, 0.25, 1.0}) {
                    const std::vector<double> heard =
                        levelsOverCutoffs(Take(plain).set({{kParamFilterSat, saturation}}), key, cutoffs);
                    for (std::size_t n = 0; n < cutoffs.size(); ++n)
                        EXPECT_NEAR(std::max(heard[n], floorDb), std::max(expected[n], floorDb),
                                    sound.toleranceDb(saturation))
                            << sound.name << " at key " << key << " and " << rate << " Hz, mode " << mode
                            << ", saturation " << saturation << ", cutoff " << cutoffs[n];
                }
            }
        }
    }
}

TEST(Filters, SaturationAddsHarmonicsAsItRises) {
    // Near the cutoff the filter works hardest, and its lopsided curves add the second harmonic above all. Well inside
    // the pass band the note is coloured too, more gently.
    const struct {
        const char* where;
        int key;
        double cutoff;
        std::vector<double> saturations;
        int highest;  // harmonic counted
    } cases[] = {{"near the cutoff", 45, 200, {0.0, 0.25, 1.0}, 2}, {"in the pass band", 57, 1000, {0.0, 0.6, 1.0}, 5}};
    for (const auto& c : cases) {
        const double hz = 440.0 * std::exp2((c.key - 69) / 12.0);
        double lastDb = -200.0;
        for (const double saturation : c.saturations) {
            Take take;
            const std::vector<float> audio =
                take.set({{kParamCutoffA, c.cutoff}, {kParamFilterSat, saturation}}).note(c.key, 0.8).render(0.6);
            const Samples heard = take.between(audio, 0.2, 0.6);
            double harmonics = 0.0;
            for (int n = 2; n <= c.highest; ++n)
                harmonics += std::pow(amplitudeAt(heard, n * hz, take.sampleRate), 2.0);
            const double harmonicsDb = decibels(std::sqrt(harmonics) / amplitudeAt(heard, hz, take.sampleRate));
            EXPECT_GT(harmonicsDb, lastDb + 4.0) << c.where << ", saturation " << saturation;
            lastDb = harmonicsDb;
        }
    }
}

// The level in dB of a bare sine at each of the keys, played one after the other.
std::vector<double> levelsOverKeys(Take take, const std::vector<int>& keys) {
    constexpr double kNoteSeconds = 0.06;
    for (std::size_t n = 0; n < keys.size(); ++n) take.note(keys[n], 0.8, n * kNoteSeconds, (n + 1) * kNoteSeconds);
    return levelsOfSegments(take, keys.size(), kNoteSeconds);
}

// Each oversampled stage is late, and a stage that is blended with one that is not, or with the other filter, combs
// the sound wherever the two are half a cycle apart. Whatever a setting takes from the level, it takes alike at every
// pitch. (Near the top, the oversampled forms may pass a little more than the plain ones.)
TEST(Filters, DriveAndResonanceBoostStayInLineWithWhatTheyAreBlendedWith) {
    const std::vector<int> keys{57, 83, 90, 96, 101, 106, 111, 116, 124};
    const std::pair<const char*, Values> filters[] = {
        {"low-pass", {}},
        {"ladder", {{kParamFilterTypeA, 1}}},
        {"saturating notch", {{kParamFilterModeA, 3}, {kParamFilterSat, 0.2}}},
    };
    // Each change with the setting it is heard against.
    const struct Change {
        const char* name;
        Values setting, change;
        bool atEveryRate = false, stateVariableOnly = false;
    } changes[] = {
        {"a light drive on A", {}, {{kParamDriveA, 0.026}}, true},
        {"a full drive on A", {}, {{kParamDriveA, 1}}, true},
        {"a drive on B", {}, {{kParamDriveB, 0.5}}},
        {"the resonance boost's saturation", {{kParamResonanceA, 0.8}}, {{kParamFilterSat, 0.3}}, false, true},
    };

    for (const double rate : {48000.0, 44100.0, 96000.0}) {
        for (const auto& [filter, settings] : filters) {
            if (rate != 48000.0 && filter != filters[0].first) continue;
            for (const double route : {0.0, 1.0}) {
                Take plain{.sampleRate = rate};
                plain.set({{kParamCutoffA, 20000}, {kParamFilterRoute, route}}).set(settings);
                const std::vector<double> plainLevels = levelsOverKeys(plain, keys);
                for (const Change& c : changes) {
                    if ((rate != 48000.0 && !c.atEveryRate) ||
                        (c.stateVariableOnly && settings.contains(kParamFilterTypeA)))
                        continue;
                    const Take reference = Take(plain).set(c.setting);
                    const std::vector<double> before =
                        c.setting.empty() ? plainLevels : levelsOverKeys(reference, keys);
                    const std::vector<double> after = levelsOverKeys(Take(reference).set(c.change), keys);
                    // A change that silenced every key would take alike from each.
                    EXPECT_GT(after[0], before[0] - 6.0) << c.name << " after the " << filter << ", route " << route;
                    for (std::size_t n = 1; n < keys.size(); ++n)
                        EXPECT_GT(after[n] - before[n], after[0] - before[0] - 1.0)
                            << c.name << " after the " << filter << ", route " << route << " at " << rate << " Hz: key "
                            << keys[n];
                }
            }
        }
    }
}

// Every 2 ms of the take from 0.1 s on stays within 1 dB of its level from 0.1 to 0.2 s, where a comb would dip it.
void expectSteadyLevel(const Take& take, double seconds, std::string_view what) {
    const std::vector<float> audio = take.render(seconds);
    const double steadyDb = decibels(rms(take.between(audio, 0.1, 0.2)));
    for (double from = 0.1; from < seconds; from += 0.002)
        EXPECT_NEAR(decibels(rms(take.between(audio, from, from + 0.002))), steadyDb, 1.0)
            << what << " at " << from << " s";
}

TEST(Filters, DriveAndSaturationComeInAndGoOutWithoutCombing) {
    // At these pitches the oversampled stage is half a cycle late.
    const struct {
        ParamId param;
        int key;
    } cases[] = {{kParamDriveA, 106}, {kParamFilterSat, 99}};
    for (const auto& [param, key] : cases) {
        Take take;
        take.set({{kParamCutoffA, 20000}}).note(key, 0.8).change(0.2, param, 0.3).change(0.4, param, 0);
        expectSteadyLevel(take, 0.6, paramKeys[param]);
    }
}

TEST(Filters, TheRouteChangesWithoutCombing) {
    // At these pitches the oversampled stage is half a cycle late.
    const struct {
        ParamId param;
        int key;
    } cases[] = {{kParamFilterSat, 99}, {kParamFilterSatB, 99}, {kParamDriveA, 106}, {kParamDriveB, 106}};
    for (const auto& [param, key] : cases) {
        Take take;
        take.set({{kParamCutoffA, 20000}, {kParamCutoffB, 20000}, {param, 0.3}})
            .note(key, 0.8)
            .change(0.2, kParamFilterRoute, 1)
            .change(0.4, kParamFilterRoute, 0);
        expectSteadyLevel(take, 0.6, paramKeys[param]);
    }
}

}  // namespace
}  // namespace virela::test

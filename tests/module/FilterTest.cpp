#include <algorithm>
#include <cmath>
#include <numbers>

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

constexpr double kSegmentSeconds = 0.25;  // for each cutoff, of which the last 0.15 s are measured

// The level in dB of one held note while filter A's cutoff steps through `cutoffs`, one value per segment.
std::vector<double> levelsOverCutoffs(Take take, int key, const std::vector<double>& cutoffs) {
    for (std::size_t n = 0; n < cutoffs.size(); ++n) take.change(n * kSegmentSeconds, kParamCutoffA, cutoffs[n]);
    take.note(key, 0.8);
    const std::vector<float> audio = take.render(cutoffs.size() * kSegmentSeconds);
    std::vector<double> levels;
    for (std::size_t n = 0; n < cutoffs.size(); ++n)
        levels.push_back(decibels(rms(take.between(audio, (n + 0.4) * kSegmentSeconds, (n + 1.0) * kSegmentSeconds))));
    return levels;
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
    const std::vector<double> cutoffs{20, 40, 80, 160, 320, 640, 1250, 2500, 5000, 10000, 20000};
    for (const auto& sound : sounds) {
        for (int mode = 0; mode < 4; ++mode) {
            Take plain = sound.take;
            plain.set({{kParamFilterModeA, mode}});
            const std::vector<double> expected = levelsOverCutoffs(plain, 45, cutoffs);
            // Where the filter leaves less of the note than that, what is left is too faint to matter.
            const double floorDb = std::ranges::max(expected) - 30.0;
            for (const double saturation : {0.05, 0.25, 1.0}) {
                const std::vector<double> heard =
                    levelsOverCutoffs(Take(plain).set({{kParamFilterSat, saturation}}), 45, cutoffs);
                for (std::size_t n = 0; n < cutoffs.size(); ++n)
                    EXPECT_NEAR(std::max(heard[n], floorDb), std::max(expected[n], floorDb),
                                sound.toleranceDb(saturation))
                        << sound.name << ", mode " << mode << ", saturation " << saturation << ", cutoff "
                        << cutoffs[n];
            }
        }
    }
}

}  // namespace
}  // namespace virela::test

/*
 * Drives the low-pass gate with a sine and checks its output against a reference filter written
 * out in the first test, then its tuning to a pitch grid and its crossfade with the plain
 * amplifier. The rig keeps the gate's state and the sample position between renders, so a test
 * changes a setting and simply renders on. A DC blocker is checked at the end against its exact
 * decay.
 */
#include "voice/filter/LowPassGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "tests/support/Signal.h"

namespace virela::test {
namespace {

using std::numbers::pi;

constexpr double kRate = 48000.0;
constexpr float kNoteHz = 200.0f;

// A sine through the gate of a note, with the plain amplifier at half gain.
struct GateRig {
    double hz = 1000.0;
    bool on = true;
    float control = 1.0f, tone = 3.0f, response = 0.5f, ring = 0.0f, modulation = 0.0f;
    const PitchGrid* grid = nullptr;
    LowPassGateState state;
    int position = 0;

    double inputAt(int sample) const { return std::sin(2.0 * pi * hz * sample / kRate); }

    // The input depends on the position alone, so it stays continuous from one call to the next.
    // The first block of a rig is the one marked quiet.
    std::vector<float> render(int blocks) {
        const auto steady = Block64::filled;
        const Block64 moved = steady(modulation);
        const Block64* mod = modulation != 0.0f ? &moved : nullptr;
        std::vector<float> out;
        for (int n = 0; n < blocks; ++n) {
            const bool quiet = position == 0;
            Block64 signal;
            for (float& sample : signal) sample = static_cast<float>(inputAt(position++));
            // On false the level is left to the caller, here as a plain gain.
            if (!renderLowPassGate(state,
                                   {kRate,
                                    on,
                                    quiet,
                                    steady(0.5f),
                                    steady(control),
                                    steady(kNoteHz),
                                    {steady(tone), mod},
                                    {steady(response), mod},
                                    {steady(ring), mod},
                                    grid},
                                   signal))
                signal *= 0.5f;
            out.insert(out.end(), signal.begin(), signal.end());
        }
        return out;
    }
};

TEST(LowPassGate, OpensFastAndClosesEverMoreSlowlyAndDarkly) {
    GateRig rig{.tone = 2.4f, .response = 0.2f, .ring = 0.5f, .modulation = 0.1f};
    // A modulation of 0.1 adds 0.1 to response and ring but 0.6 to tone, which moves by six
    // octaves per unit.
    const double tone = 3.0, response = 0.3, ring = 0.6, damping = 2.0 - 1.7 * ring;

    std::vector<float> expected;
    double level = 0.0, band = 0.0, low = 0.0, from = std::tan(pi * kNoteHz / kRate);
    for (int start = 0; start < 200 * kBlockSize; start += 8) {
        const double control = start < 20 * kBlockSize ? 0.9 : 0.0;
        // Taken once for 8 samples, from the level before them. The time constant is about 7 ms at
        // level 1 and grows towards 172 ms near 0.
        const double release = std::exp2(4.0 * response - 2.0) * (0.288 * std::pow(1.0 - level, 2) + 0.012);
        std::array<double, 8> levels;
        for (double& value : levels)
            value = level += (control - level) * -std::expm1(-1.0 / (kRate * (control > level ? 0.002 : release)));
        // The cutoff lies an octave below the note at level 0, 100 Hz, and `tone` octaves above it
        // at level 1, 1600 Hz.
        const double to = std::tan(pi * kNoteHz * std::exp2(std::pow(level, 0.7) * (tone + 1.0) - 1.0) / kRate);
        for (int j = 0; j < 8; ++j) {
            const double g = std::lerp(from, to, (j + 1) / 8.0);
            const double bp = (band + g * (rig.inputAt(start + j) - low)) / (1.0 + g * (g + damping)),
                         lp = low + g * bp;
            band = 2.0 * bp - band;
            low = 2.0 * lp - low;
            expected.push_back(static_cast<float>(std::pow(levels[j], 1.4) * lp / (1.04 * ring * ring + 1.0)));
        }
        from = to;
    }

    rig.control = 0.9f;
    auto signal = rig.render(20);
    rig.control = 0.0f;
    for (const float sample : rig.render(180)) signal.push_back(sample);
    EXPECT_LT(differenceDb(signal, expected), -90.0);
}

TEST(LowPassGate, TheLockPutsTheResonanceOnTheNearestGridPitch) {
    const PitchGrid grid{.octaves = {-1.0f, 0.0f, 2.0f, 3.0f}, .count = 4};
    // On a 200 Hz note the grid stands for 100, 200, 800 and 1600 Hz. A tone of 2.4 goes to 2
    // octaves, 2.6 to 3, and 6 stops at the last entry.
    for (const auto& [tone, peakHz] : {std::pair{2.4f, 800.0}, {2.6f, 1600.0}, {6.0f, 1600.0}}) {
        const auto gainAt = [&](double hz) {
            GateRig rig{.hz = hz, .tone = tone, .ring = 1.0f, .grid = &grid};
            rig.render(64);
            return amplitudeAt(rig.render(64), hz, kRate);
        };
        EXPECT_GT(gainAt(peakHz), std::max(gainAt(peakHz * 0.99), gainAt(peakHz * 1.01))) << tone;
    }
}

TEST(LowPassGate, SwitchingUnderANoteCrossfadesForFiveMilliseconds) {
    GateRig rig{.hz = 100.0, .on = false};
    auto signal = rig.render(10);
    for (const auto& [on, level] : {std::pair{true, 1.0}, {false, 0.5}}) {
        rig.on = on;
        for (const float sample : rig.render(3)) signal.push_back(sample);
        // Three blocks are 192 of the fade's 240 samples, hence 0.8 going in and 0.2 coming out.
        // The level is already 1, so the gate joins a sounding note open instead of attacking
        // again.
        EXPECT_NEAR(rig.state.mix, on ? 0.8f : 0.2f, 1e-4f);
        EXPECT_EQ(rig.state.level, 1.0f);
        for (const float sample : rig.render(27)) signal.push_back(sample);
        EXPECT_NEAR(peak(Samples(signal).last(480)), level, 0.01);
    }
    // A full-scale sine at 100 Hz moves by up to 0.0131 a sample on its own, which leaves little
    // room for a click.
    EXPECT_LT(largestStep(signal), 0.016);
    EXPECT_EQ(rig.state.level, 0.0f);
}

TEST(VoiceDcBlocker, AnOffsetDecaysWithAFiveHertzCorner) {
    DcBlocker blocker;
    Block64 signal;
    // The input is refilled for each block while the blocker keeps its state. 48 blocks last 32
    // ms, so e^-1.005 = 0.366 should remain.
    for (int n = 0; n < 48; ++n) voiceDcBlock(blocker, 96000.0f, signal = Block64::filled(1.0f));
    EXPECT_NEAR(signal.last(), std::exp(-2.0 * pi * 5.0 * 48 * kBlockSize / 96000.0), 1e-3);
}

}  // namespace
}  // namespace virela::test

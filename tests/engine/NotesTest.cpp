#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/notes/NoteInput.h"
#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

using Keys = std::vector<int>;

struct Keyboard : NoteInput {
    explicit Keyboard(VoiceMode mode = VoiceMode::Poly, int voices = kMaxVoices) { configure(mode, voices); }

    void down(int key, float velocity = 0.5f, int channel = 0) { noteOn(channel, key, velocity, -1, 48.0f); }
    void play(const Keys& keys) {
        for (const int key : keys) down(key), processBlock();
    }
    void release(int key) { noteOff(0, key), processBlock(); }

    // By voice; 0 where the gate is closed.
    Keys sounding() const {
        Keys keys;
        for (int i = 0; i < router().voiceCount(); ++i)
            keys.push_back(router().voice(i).gate().last() > 0.0f ? std::lround(router().voice(i).noteTarget()) : 0);
        return keys;
    }
    const VoiceExpression& first() const { return router().voice(0); }
};

TEST(Notes, TakeVoicesInTurnThenStealTheNearestKeyAndGiveItBack) {
    Keyboard keyboard(VoiceMode::Poly, 3);
    keyboard.play({50});
    keyboard.release(50);
    keyboard.play({60, 64, 72});
    EXPECT_EQ(keyboard.sounding(), (Keys{72, 60, 64}));

    keyboard.play({68});  // as near to 64 as to 72, so the lower voice goes
    EXPECT_EQ(keyboard.sounding(), (Keys{68, 60, 64}));
    EXPECT_EQ(keyboard.first().gate()[0], 0.0f);
    EXPECT_EQ(keyboard.first().gate()[1], 0.5f);

    keyboard.release(60);
    keyboard.processBlock();
    EXPECT_EQ(keyboard.sounding(), (Keys{68, 72, 64}));
}

TEST(Notes, AKeyPlayedAgainWithinABlockStartsAfterItsRelease) {
    Keyboard keyboard(VoiceMode::Poly, 1);
    keyboard.play({60});
    keyboard.noteOff(0, 60);
    keyboard.play({60});
    EXPECT_EQ(keyboard.first().gate()[0], 0.0f);
    EXPECT_EQ(keyboard.sounding(), Keys{60});
}

TEST(Notes, ThePedalHoldsAndItsLastMoveInABlockCounts) {
    Keyboard keyboard(VoiceMode::Poly, 1);
    keyboard.setSustainPedal(true);
    keyboard.setSustainPedal(false);
    keyboard.setSustainPedal(true);
    keyboard.play({60});
    keyboard.release(60);
    EXPECT_EQ(keyboard.sounding(), Keys{60});
    keyboard.setSustainPedal(false);
    keyboard.setSustainPedal(true);
    keyboard.processBlock();
    EXPECT_EQ(keyboard.sounding(), Keys{0});

    keyboard.allSoundOff();
    keyboard.play({62});
    keyboard.release(62);
    EXPECT_EQ(keyboard.sounding(), Keys{0}) << "all sound off has lifted the pedal";
}

TEST(Notes, MonoRetriggersTheEarlierKeyWhileLegatoGlidesBackToIt) {
    for (const VoiceMode mode : {VoiceMode::Mono, VoiceMode::Legato}) {
        Keyboard keyboard(mode, 1);
        keyboard.setSampleRate(32000.0);
        keyboard.setGlideTime(0.001f);
        keyboard.down(60, 0.9f);
        keyboard.processBlock();
        keyboard.play({64, 68});
        keyboard.release(64);
        EXPECT_EQ(keyboard.sounding(), Keys{68});

        keyboard.release(68);
        const bool mono = mode == VoiceMode::Mono;
        EXPECT_EQ(keyboard.first().gate().first(), mono ? 0.0f : 0.5f);
        EXPECT_EQ(keyboard.first().gate().last(), mono ? 0.9f : 0.5f);
        EXPECT_EQ(keyboard.first().pitch()[16 + mono], 64.0f);
        EXPECT_EQ(keyboard.first().pitch()[32 + mono], 60.0f);
        keyboard.release(60);
        EXPECT_EQ(keyboard.sounding(), Keys{0});
    }
}

TEST(Notes, AFloodOfEventsLeavesNothingHanging) {
    for (const bool expression : {false, true}) {
        Keyboard keyboard;
        keyboard.setExpressionMode(expression);
        keyboard.processBlock();
        for (int key = -3; key < kKeyCount + 3; ++key) keyboard.down(key);
        EXPECT_EQ(keyboard.droppedNoteOns(), 16u);
        for (int key = 0; key < kKeyCount + 3; ++key) keyboard.noteOff(0, key);
        keyboard.setSustainPedal(false);
        keyboard.processBlock();
        keyboard.processBlock();
        EXPECT_EQ(keyboard.queueHighWater(), EventQueue::kCapacity);
        EXPECT_EQ(keyboard.sounding(), Keys(kMaxVoices, 0));
    }
}

TEST(Notes, AChokedNoteNeverAttacksAgain) {
    for (const int choked : {69, kWildcard}) {
        EngineRig rig;
        rig.engine.setSustainPedal(true);
        rig.noteOn(69);
        ASSERT_GT(rms(rig.render(0.1).left), 0.01);
        rig.noteOn(69);
        rig.engine.noteChoke(kWildcard, choked);
        rig.render(0.2);  // the high-pass settles
        EXPECT_LT(peak(rig.render(0.2).left), 1e-4);
    }
}

TEST(Expression, BendMovesTheNoteOfItsChannelAndNotItsNeighbour) {
    EngineRig rig({{kParamExpression, 1}, {kParamExprBendRange, 24}});
    rig.engine.noteOn(1, 69, 0.8);
    rig.engine.noteOn(2, 69, 0.8, 77);
    rig.engine.pitchBend(2, 0.5f);
    const auto expectPair = [&](double bentHz) {
        rig.render(0.2);
        const Spectrum spectrum(rig.render(0.3).left, EngineRig::kRate);
        EXPECT_NEAR(cents(spectrum.peakHz(300, 500), 440.0), 0.0, 5.0);
        EXPECT_NEAR(cents(spectrum.peakHz(500, 2000), bentHz), 0.0, 5.0);
    };
    expectPair(880.0);
    rig.engine.expression().noteExpression(77, kWildcard, kWildcard, NoteExpressionId::Tuning, 7.0);
    rig.engine.expression().noteExpression(78, kWildcard, kWildcard, NoteExpressionId::Tuning, 3.0);
    expectPair(659.26);

    rig.set({{kParamExpression, 0}});
    rig.render(0.3);
    EXPECT_LT(peak(rig.render(0.1).left), 1e-4) << "leaving the mode releases its notes";
}

TEST(Expression, ANoteStartsFromItsChannelAndPressureEndsWithIt) {
    Keyboard keyboard;
    keyboard.setExpressionMode(true);
    Expression& expression = keyboard.expression();
    const auto& notes = expression.table().notes;
    expression.pitchBend(3, 0.25f, 48.0f);
    expression.slide(3, -0.5f);
    expression.channelPressure(3, 0.7f);
    keyboard.down(60, 0.5f, 3);
    keyboard.down(60, 0.5f, 4);
    expression.channelPressure(0, 0.2f);
    EXPECT_EQ(std::tuple(notes[1].bend, notes[1].slide, notes[1].pressure), std::tuple(12.0f, -0.5f, 0.7f));
    EXPECT_EQ(std::tuple(notes[2].bend, notes[2].slide), std::tuple(0.0f, 0.0f));
    EXPECT_TRUE(notes[2].usesMasterPressure);

    keyboard.noteOff(kWildcard, 60);
    expression.polyPressure(4, 60, 0.9f);
    EXPECT_EQ(notes[2].pressure, 0.9f);
    keyboard.down(62, 0.5f, 3);
    EXPECT_EQ(notes[3].bend, 12.0f);
    EXPECT_FALSE(notes[3].pressure || notes[3].usesMasterPressure);
}

TEST(Symbols, AreTheHashesOfTheirTexts) {
    SymbolRegistry& registry = SymbolRegistry::instance();
    EXPECT_EQ(registry.intern("MIDI"), Symbol{0x1a643eaf464af184});
    const std::string longText(64, 'x');
    EXPECT_EQ(registry.intern(longText), registry.intern(longText));
}

}  // namespace
}  // namespace virela::test

/*
 * Plays keys into NoteInput and checks which voice takes which note, how its gate and pitch run
 * within a block, and how expression reaches it. Events given between two calls of block() share a
 * block, so the place of those calls is part of what a test says. A gate that is 0 at the first
 * sample and open afterwards marks a note started anew, and one that stays open marks a note
 * carried on. Controller adds expression for two voices, worked out by play().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/notes/NoteInput.h"

namespace virela::test {
namespace {

using Keys = std::vector<int>;

struct Keyboard {
    static constexpr float kRate = 48000.0f;
    static constexpr float kBendRange = 48.0f;

    explicit Keyboard(VoiceMode mode = VoiceMode::Poly, int voices = 4) {
        notes.setSampleRate(kRate);
        notes.configure(mode, mode == VoiceMode::Poly ? voices : 1);
    }

    void down(int key, int channel = 0, float velocity = 0.8f, int noteId = -1) {
        notes.noteOn(channel, key, velocity, noteId, kBendRange);
    }
    void up(int key, int channel = 0) { notes.noteOff(channel, key); }

    // One key in each block.
    void pressInTurn(const Keys& keys) {
        for (const int key : keys) {
            down(key);
            block();
        }
    }

    // The key that each voice plays at the end of the block, or 0 where its gate is closed.
    Keys block() {
        notes.processBlock();
        Keys sounding;
        for (int i = 0; i < notes.router().voiceCount(); ++i)
            sounding.push_back(voice(i).gate().last() > 0.0f ? static_cast<int>(voice(i).noteTarget()) : 0);
        return sounding;
    }

    const VoiceExpression& voice(int index) const { return notes.router().voice(index); }

    NoteInput notes;
};

TEST(Notes, TakeFreeVoicesInTurnThenTheNearestKeysAndGetThemBack) {
    Keyboard board;
    board.pressInTurn({48, 60});
    board.up(48);
    // Voice 0 is free again before 70 arrives, yet 70 and 72 take voices 2 and 3 first, because
    // the search goes on from the last voice given out.
    board.pressInTurn({70, 72, 40});
    EXPECT_EQ(board.block(), (Keys{40, 60, 70, 72}));

    // 65 is five keys away from both 60 and 70 and takes voice 1, whose gate closes for one sample
    // to start the new note. Key 60 is still held, so it gets voice 3 once 72 is let go.
    board.down(65, 0, 0.5f);
    EXPECT_EQ(board.block(), (Keys{40, 65, 70, 72})) << "a tie goes to the lower voice";
    EXPECT_EQ(board.voice(1).gate()[0], 0.0f);
    EXPECT_EQ(board.voice(1).gate()[1], 0.5f);

    board.up(72);
    board.block();
    EXPECT_EQ(board.block(), (Keys{40, 65, 70, 60}));
}

TEST(Notes, AKeyReleasedAndPressedInOneBlockStartsAgain) {
    for (const bool byPanic : {false, true}) {
        Keyboard board(VoiceMode::Mono);
        board.pressInTurn({60});
        // The key is down at both ends of the block, so the closed first sample is what tells the
        // new note from the old one.
        byPanic ? board.notes.allNotesOff() : board.up(60);
        board.down(60);
        EXPECT_EQ(board.block(), Keys{60});
        EXPECT_EQ(board.voice(0).gate()[0], 0.0f);
    }
}

TEST(Notes, ThePedalHoldsReleasedKeysAndItsLastEventCounts) {
    Keyboard board(VoiceMode::Poly, 2);
    board.notes.setSustainPedal(false);
    board.notes.setSustainPedal(true);
    board.pressInTurn({60, 64});
    board.up(60);
    EXPECT_EQ(board.block(), (Keys{60, 64}));
    board.notes.setSustainPedal(false);
    EXPECT_EQ(board.block(), (Keys{0, 64}));
}

TEST(Notes, MonoReturnsToTheNewestHeldKeyWithItsOwnVelocity) {
    Keyboard board(VoiceMode::Mono);
    board.down(55, 0, 0.3f);
    board.block();
    board.pressInTurn({57, 60, 64, 67});
    // 57 is held but not heard, so letting it go must not touch the gate of 67.
    board.up(57);
    EXPECT_EQ(board.block(), Keys{67});
    EXPECT_GT(board.voice(0).gate()[0], 0.0f);

    board.up(67);
    EXPECT_EQ(board.block(), Keys{64});
    EXPECT_EQ(board.voice(0).gate()[0], 0.0f);

    board.up(64);
    board.up(60);
    EXPECT_EQ(board.block(), Keys{55}) << "two keys let go together";
    EXPECT_EQ(board.voice(0).gate().last(), 0.3f);
}

TEST(Notes, MonoGoesBackToTheNewestHeldKeyOnceThePedalLiftsAndOnlyWhenItHasTo) {
    // The second value tells whether the gate was already open at the first sample after the pedal
    // lifted: false means that the key started again, true that it sounded on.
    const auto liftAfter = [](const auto& play) {
        Keyboard board(VoiceMode::Mono);
        play(board);
        board.block();
        board.notes.setSustainPedal(false);
        const Keys sounding = board.block();
        return std::pair(sounding, board.voice(0).gate()[0] > 0.0f);
    };
    const auto pedal = [](Keyboard& board) { board.notes.setSustainPedal(true); };
    // 60 held, and 64 played and let go under the pedal.
    const auto playOverHeldKey = [&](Keyboard& board) {
        board.pressInTurn({60});
        pedal(board);
        board.pressInTurn({64});
        board.up(64);
    };
    EXPECT_EQ(liftAfter(playOverHeldKey), std::pair(Keys{60}, false)) << "the pedal held the newer note";
    EXPECT_EQ(liftAfter([&](Keyboard& board) {
                  playOverHeldKey(board);
                  board.notes.setSustainPedal(false);
                  board.block();
              }),
              std::pair(Keys{60}, true))
        << "a pedal that goes on sending its lifted position";
    EXPECT_EQ(liftAfter([&](Keyboard& board) {
                  playOverHeldKey(board);
                  board.notes.setSustainPedal(false);
                  board.block();
                  pedal(board);
              }),
              std::pair(Keys{60}, true))
        << "the pedal went down again after the key had the voice back";
    EXPECT_EQ(liftAfter([&](Keyboard& board) {
                  board.pressInTurn({60, 64});
                  board.up(64);
                  board.block();
                  pedal(board);
              }),
              std::pair(Keys{60}, true))
        << "the key already had the voice back";
    EXPECT_EQ(liftAfter([&](Keyboard& board) {
                  board.pressInTurn({60, 64});
                  pedal(board);
                  board.up(60);
              }),
              std::pair(Keys{64}, true))
        << "the newest key still plays";
}

TEST(Notes, LegatoGlidesWithinAPhraseAndNeverClosesTheGate) {
    Keyboard board(VoiceMode::Legato);
    // The half sample keeps time multiplied by rate clear of a whole number, so the glide takes
    // 100 samples, or 0.1 semitones a sample from 60 to 70. Sample 50 is at 65. The second block
    // begins at sample 64, so its sample 35 is number 99 at 69.9, and the next one arrives.
    board.notes.setGlideTime(100.5f / Keyboard::kRate);
    board.pressInTurn({60});
    EXPECT_EQ(board.voice(0).pitch()[1], 60.0f);

    board.pressInTurn({70});
    EXPECT_EQ(board.voice(0).pitch()[0], 60.0f);
    EXPECT_NEAR(board.voice(0).pitch()[50], 65.0f, 1e-3f);
    board.block();
    EXPECT_NEAR(board.voice(0).pitch()[35], 69.9f, 1e-3f);
    EXPECT_EQ(board.voice(0).pitch()[36], 70.0f);

    board.up(70);
    EXPECT_EQ(board.block(), Keys{60});
    EXPECT_EQ(std::ranges::min(board.voice(0).gate()), 0.8f);
    board.up(60);
    EXPECT_EQ(board.block(), Keys{0});
}

TEST(Notes, AVoicesFirstNoteStartsAtItsOwnPitchAndItsNextGlides) {
    Keyboard board(VoiceMode::Poly, 2);
    board.notes.setGlideTime(100.5f / Keyboard::kRate);
    board.pressInTurn({60});
    EXPECT_EQ(std::ranges::min(board.voice(0).pitch()), 60.0f);
    board.pressInTurn({80, 50});
    // Key 50 takes voice 0, as 60 is nearer to it than 80. The closed first sample delays the
    // glide by one, so its middle lies at sample 51.
    EXPECT_NEAR(board.voice(0).pitch()[51], 55.0f, 1e-3f);

    // Voice 1 last played 80, and it must not glide from there after the change to one voice and
    // back.
    board.notes.allSoundOff();
    board.notes.configure(VoiceMode::Mono, 1);
    board.notes.configure(VoiceMode::Poly, 2);
    board.pressInTurn({60, 72});
    EXPECT_EQ(board.voice(1).pitch()[0], 72.0f) << "a voice that was out of play starts afresh";
}

TEST(Notes, AChokeClosesGatesAtOnceEvenUnderThePedal) {
    Keyboard board(VoiceMode::Poly, 3);
    board.notes.setSustainPedal(true);
    board.pressInTurn({60, 64});
    board.down(67);
    // Bit 1 stands for voice 1, which plays 64. Key 67 still waits for its block and has no voice
    // to report, but the choke has to keep it from sounding all the same.
    EXPECT_EQ(board.notes.noteChoke(0, 64), VoiceSet(0b10));
    EXPECT_TRUE(board.notes.noteChoke(0, 67).none());
    EXPECT_EQ(board.block(), (Keys{60, 0, 0}));

    board.notes.allSoundOff();
    board.pressInTurn({72});
    board.up(72);
    EXPECT_EQ(board.block(), (Keys{0, 0, 0})) << "all sound off has lifted the pedal";
}

TEST(Notes, AFloodDropsNotesButNeverARelease) {
    Keyboard board(VoiceMode::Poly, 2);
    board.pressInTurn({125});
    // Note-ons may fill 112 places, so the 113th is refused and does not count as held. That
    // leaves 16 of the 128 for releases, and those that find no place must still take effect: a
    // key sounds after the first block, none after the second.
    for (int key = 1; key <= 113; ++key) board.down(key);
    EXPECT_EQ(board.notes.droppedNoteOns(), 1u);
    EXPECT_FALSE(board.notes.isHeld(113));
    for (int key = 1; key <= 125; ++key) board.up(key);
    EXPECT_NE(board.block(), (Keys{0, 0}));
    EXPECT_EQ(board.notes.queueHighWater(), 128);
    EXPECT_EQ(board.block(), (Keys{0, 0}));
}

TEST(Notes, ANewVoiceCountLeavesRingingVoicesTheirPitch) {
    Keyboard board;
    board.pressInTurn({60});
    board.up(60);
    board.notes.configure(VoiceMode::Poly, 2);
    EXPECT_EQ(board.block(), (Keys{0, 0}));
    // A voice can still be fading with its gate closed, so its pitch has to stay.
    EXPECT_EQ(board.voice(0).pitch().last(), 60.0f);
}

TEST(Notes, WhateverWasPlayedEveryGateClosesOnceAllKeysAreUp) {
    std::mt19937 random(5);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    for (int round = 0; round < 300; ++round) {
        Keyboard board(static_cast<VoiceMode>(round % 3));
        for (int step = 0; step < 600; ++step) {
            // One key in twenty is drawn from -100 to 199, and channels run from -1 to 17, so some
            // lie outside the MIDI ranges. The other keys crowd into six, which makes repeated
            // presses frequent.
            const int key = below(20) == 0 ? below(300) - 100 : 60 + below(6), channel = below(19) - 1;
            const int action = below(100);
            if (action < 45) board.down(key, channel);
            if (action >= 45 && action < 88) board.up(key, channel);
            if (action >= 88 && action < 95) board.notes.setSustainPedal(below(2) == 0);
            if (action >= 95 && action < 99) (void)board.notes.noteChoke(channel, key);
            if (action == 99) board.notes.setExpressionMode(below(2) == 0);
            // Odd rounds play a block about every third step, even ones about every 200th, which
            // lets events pile up in the queue. Each of the three voice modes meets both kinds.
            if (below(round % 2 ? 3 : 200) == 0) board.block();
        }
        // The pedal may be down at this point, so the gates have to close in spite of it.
        board.notes.allNotesOff();
        for (int i = 0; i < 3; ++i) board.block();
        ASSERT_EQ(std::ranges::max(board.block()), 0) << "round " << round;
    }
}

// Two voices in expression mode, with pressure on the gate and slide on the fold.
struct Controller : Keyboard {
    Controller() : Keyboard(VoiceMode::Poly, 2) { notes.setExpressionMode(true); }

    void play() {
        block();
        const ExpressionRouting routing{{ExpressionTarget::Gate, 0.5f}, {ExpressionTarget::Fold, -0.4f}};
        for (int i = 0; i < 2; ++i)
            followers[i].buildExpressionBlocks(heard[i], expression.table(), routing, voice(i).key(),
                                               voice(i).gate().last() > 0.0f, kRate);
    }

    void settle() {
        for (int i = 0; i < 100; ++i) play();
    }

    float routed(int index, ExpressionTarget target) const {
        const Block64* values = heard[index].find(target);
        return values ? values->last() : 0.0f;
    }

    Expression& expression = notes.expression();
    std::array<ExpressionFollower, 2> followers;
    std::array<ExpressionBlocks, 2> heard;
};

TEST(Expression, ANoteStartsOnItsChannelsValuesAndThenFollowsThemSmoothly) {
    Controller mpe;
    mpe.expression.pitchBend(2, 0.25f, Keyboard::kBendRange);
    mpe.expression.slide(2, 0.5f);
    mpe.down(60, 2);
    mpe.play();
    // A quarter of the 48 semitones is 12, and slide 0.5 times the depth of -0.4 is -0.2. Both
    // were set before the note, so it starts on them without smoothing.
    EXPECT_EQ(mpe.heard[0].bend.first(), 12.0f);
    EXPECT_FLOAT_EQ(mpe.routed(0, ExpressionTarget::Fold), -0.2f);

    mpe.down(60, 3);
    mpe.play();
    mpe.expression.pitchBend(3, 0.25f, Keyboard::kBendRange);
    mpe.play();
    // One block covers 1 - exp(-64 / 480) = 0.1248 of the way, which is a time constant of 480
    // samples or 10 ms.
    EXPECT_NEAR(mpe.heard[1].bend.last(), 12.0f * 0.1248f, 1e-3f);
    EXPECT_EQ(mpe.heard[1].channel, 3);

    mpe.up(60, 2);
    EXPECT_EQ(mpe.block(), (Keys{0, 60})) << "one key on two channels is two notes";
}

TEST(Expression, PressureOpensTheGateOnceThereIsAnyAndTheMastersAddsToIt) {
    Controller mpe;
    mpe.down(60, 1);
    mpe.play();
    mpe.down(64, 2);
    mpe.expression.channelPressure(1, 0.2f);
    mpe.settle();
    // Pressure 0.2 gives 0.5 * (0.2 - 1) = -0.4, so light pressure holds the gate down. A voice
    // that has had no pressure stays at 0, or keys without pressure would lose half their gate.
    EXPECT_NEAR(mpe.routed(0, ExpressionTarget::Gate), -0.4f, 1e-4f);
    EXPECT_EQ(mpe.routed(1, ExpressionTarget::Gate), 0.0f);

    mpe.expression.channelPressure(0, 0.5f);
    mpe.expression.polyPressure(2, 64, 0.9f);
    mpe.play();
    // Channel 0 adds its 0.5 to both voices: 0.2 + 0.5 = 0.7, while 0.9 + 0.5 is held at 1.
    EXPECT_FLOAT_EQ(mpe.heard[0].pressure, 0.7f);
    EXPECT_EQ(mpe.heard[1].pressure, 1.0f);

    mpe.up(kWildcard);
    mpe.play();
    mpe.down(67, 1);
    mpe.play();
    EXPECT_EQ(mpe.heard[0].pressure, 0.0f) << "pressure ends with the phrase";
}

TEST(Expression, HostsReachANoteByItsIdOrItsKeyAlsoAfterItsRelease) {
    Controller mpe;
    mpe.down(60, 0, 0.8f, 7);
    mpe.play();
    mpe.up(60);
    const auto bendAfter = [&](int noteId, int channel, int key, double semitones) {
        mpe.expression.noteExpression(noteId, channel, key, NoteExpressionId::Tuning, semitones);
        mpe.settle();
        return mpe.heard[0].bend.last();
    };
    // 200 semitones are held at 120. The id 8 belongs to no note and NaN is no usable value, so
    // the last two calls leave the bend at 3.
    EXPECT_EQ(bendAfter(7, kWildcard, kWildcard, 200.0), 120.0f);
    EXPECT_NEAR(bendAfter(-1, 0, 60, 3.0), 3.0f, 1e-3f);
    EXPECT_EQ(bendAfter(8, kWildcard, kWildcard, 5.0), 3.0f);
    EXPECT_EQ(bendAfter(7, 0, 60, NAN), 3.0f);
}

TEST(Expression, ARingingVoiceNeverJumpsWhenTheModeIsSwitched) {
    Controller mpe;
    mpe.expression.pitchBend(1, 0.25f, Keyboard::kBendRange);
    mpe.down(60, 1);
    mpe.play();
    mpe.notes.setExpressionMode(false);
    mpe.play();
    // The switch lets go of the keys, but the voice keeps its bend of 12 until new notes take
    // over.
    EXPECT_FALSE(mpe.notes.anyKeyHeld());
    ASSERT_TRUE(mpe.heard[0].active);
    EXPECT_EQ(mpe.heard[0].bend.last(), 12.0f);

    mpe.down(62);
    mpe.down(64);
    mpe.play();
    EXPECT_FALSE(mpe.heard[0].active);
    mpe.notes.setExpressionMode(true);
    mpe.play();
    EXPECT_FALSE(mpe.heard[0].active) << "the bend of an earlier note has come back";
}

TEST(Symbols, AreTheHashesOfTheirTextsHoweverLong) {
    SymbolRegistry registry;
    // The loop below shows merely that a text gives the same symbol twice, while these fixed
    // values pin the hash itself.
    EXPECT_EQ(registry.intern("MIDI"), Symbol{0x1a643eaf464af184});
    EXPECT_EQ(registry.intern("MPE"), Symbol{0x1e4ba819b551e367});
    for (const std::size_t length : {0, 63, 64}) {
        const std::string text(length, 'x');
        const Symbol first = registry.intern(text);
        EXPECT_EQ(registry.intern(text), first);
    }
}

}  // namespace
}  // namespace virela::test

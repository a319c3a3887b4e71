/*
 * Renders short takes with the expression mode on and measures pitch and level at the peaks of
 * their spectrum, to see which notes a gesture reaches. Most tests play the same two notes through
 * twoNotesWith, send one gesture on the first note's channel and expect the second to stay as it
 * was. Levels are compared with a take whose gesture changes nothing. The last two tests switch
 * the mode off and on while a note rings.
 */
#include "tests/module/PureTone.h"

namespace virela::test {
namespace {

using namespace hosting;

// Two notes on two member channels, neither on a harmonic of the other.
constexpr double kPlayedHz = 622.254;
// Key 69, played on channel 2. The other note is key 75 on channel 1, six semitones higher: 440 *
// 2^(6/12) = 622.254.
constexpr double kNeighbourHz = 440.0;
constexpr double kSoftly = 0.15;  // below the level at which a voice's output stage compresses

// The gesture comes at frame 2000, when both notes already sound, so it has to change running
// voices.
Spectrum twoNotesWith(const Event& gesture, Values values = {}) {
    values[kParamExpression] = 1;
    return PureTone(values).listen({noteOnEvent(75, kSoftly, 1), noteOnEvent(69, kSoftly, 2), atFrame(2000, gesture)});
}

// Always addresses channel 1, that of the played note. In CLAP a key or note id of -1 matches any,
// so by default the key alone picks the note.
Event expressionEvent(clap_note_expression id, double value, std::int16_t key = 75, std::int32_t noteId = -1) {
    const clap_event_header_t header{sizeof(clap_event_note_expression_t), 0, 0, CLAP_EVENT_NOTE_EXPRESSION, 0};
    return {.expression = {header, id, noteId, 0, 1, key, value}};
}

double levelAt(const Spectrum& spectrum, double hertz) {
    return decibels(spectrum.peakAmplitude(hertz - 10, hertz + 10));
}

// Takes the place of a gesture in the reference takes, so that they have the same events at the
// same frames.
const Event kNoGesture = midiEvent({0xB1, 2, 0});

TEST(Mpe, BendMovesOneNoteAndNotItsNeighbour) {
    // The data byte 68 is the upper half of a 14-bit value: 68 * 128 = 8704, which is 512 above
    // the centre of 8192. 512 / 8192 is a sixteenth, so 3 semitones.
    const struct {
        Event gesture;
        double cents;
    } cases[] = {{midiEvent({0xE1, 0, 68}), 300.0},  // a sixteenth of 48 semitones
                 {expressionEvent(CLAP_NOTE_EXPRESSION_TUNING, -2.0), -200.0},
                 {expressionEvent(CLAP_NOTE_EXPRESSION_TUNING, -2.0, -1, 99), 0.0}};  // names no note
    for (const auto& [gesture, expected] : cases) {
        const Spectrum heard = twoNotesWith(gesture);
        // The two search bands do not overlap, and each holds its note even when bent: the played
        // one lands at about 740 Hz for 300 cents and 554 Hz for -200.
        EXPECT_NEAR(cents(heard.peakHz(500, 800), kPlayedHz), expected, 2.0);
        EXPECT_NEAR(cents(heard.peakHz(300, 500), kNeighbourHz), 0.0, 2.0);
    }
}

TEST(Mpe, TheMasterChannelBendsEveryNote) {
    // 96 * 128 = 12288 is half of the way up from the centre. Half gives 100 cents here, so the
    // master channel's range is 2 semitones, not the 48 of a member channel.
    const Spectrum heard = twoNotesWith(midiEvent({0xE0, 0, 96}));
    EXPECT_NEAR(cents(heard.peakHz(500, 800), kPlayedHz), 100.0, 2.0);
    EXPECT_NEAR(cents(heard.peakHz(300, 500), kNeighbourHz), 100.0, 2.0);
}

TEST(Mpe, NoPressureHalfClosesTheGateOfOneNote) {
    const Spectrum untouched = twoNotesWith(kNoGesture);
    for (const Event& gesture :
         {midiEvent({0xD1, 0, 0}), midiEvent({0xA1, 75, 0}), expressionEvent(CLAP_NOTE_EXPRESSION_PRESSURE, 0.0)}) {
        const Spectrum heard = twoNotesWith(gesture);
        // Half the amplitude is about -6 dB. This holds only for notes soft enough to escape the
        // compression of the output stage.
        EXPECT_NEAR(levelAt(heard, kPlayedHz) - levelAt(untouched, kPlayedHz), decibels(0.5), 0.2);
        EXPECT_NEAR(levelAt(heard, kNeighbourHz), levelAt(untouched, kNeighbourHz), 0.05);
    }
}

TEST(Mpe, SlideClosesTheFilterOfOneNote) {
    // The cutoff lies a little above both notes, so that closing the filter soon reaches the
    // played one.
    const Values nearTheNotes{{kParamCutoffA, 900}};
    const Spectrum untouched = twoNotesWith(kNoGesture, nearTheNotes);
    for (const Event& gesture : {midiEvent({0xB1, 74, 0}), expressionEvent(CLAP_NOTE_EXPRESSION_BRIGHTNESS, 0.0)}) {
        const Spectrum heard = twoNotesWith(gesture, nearTheNotes);
        EXPECT_LT(levelAt(heard, kPlayedHz), levelAt(untouched, kPlayedHz) - 6.0);
        EXPECT_NEAR(levelAt(heard, kNeighbourHz), levelAt(untouched, kNeighbourHz), 0.05);
    }
}

TEST(Mpe, SwitchingItOnDoesNotBendARingingNoteByAnEarlierGesture) {
    // The later note may take the voice over without its gate ever closing at the end of a block.
    for (const double mode : {1.0, 2.0}) {
        // At 1024 the new note falls on the same frame as the switch, which stands before it in
        // the list of events.
        for (const std::uint32_t played : {2048u, 1024u}) {
            PureTone rig({{kParamExpression, 1}, {kParamVoiceMode, mode}, {kParamRelease, 5}});
            const Spectrum heard = rig.listen(
                {noteOnEvent(69, 0.8, 1), midiEvent({0xE1, 0, 68}), atFrame(1024, paramEvent(kParamExpression, 0)),
                 atFrame(played, noteOnEvent(69, 0.8)), atFrame(4096, paramEvent(kParamExpression, 1))});
            EXPECT_NEAR(cents(heard.peakHz(), 440.0), 0.0, 2.0) << "voice mode " << mode << ", played at " << played;
        }
    }
}

TEST(Mpe, ARingingNoteKeepsItsBendWhenTheModeIsSwitchedOffAndOnAgain) {
    // The note is let go at frame 1024 but has to sound beyond 4096, hence the release. No other
    // note takes the voice over, so the bend is still its own.
    PureTone rig({{kParamExpression, 1}, {kParamRelease, 5}});
    const Spectrum heard =
        rig.listen({noteOnEvent(69, 0.8, 1), midiEvent({0xE1, 0, 96}), atFrame(1024, noteOffEvent(69, 1)),
                    atFrame(2048, paramEvent(kParamExpression, 0)), atFrame(4096, paramEvent(kParamExpression, 1))});
    EXPECT_NEAR(cents(heard.peakHz(), 4 * 440.0), 0.0, 2.0) << "a quarter of 48 semitones up";
}

}  // namespace
}  // namespace virela::test

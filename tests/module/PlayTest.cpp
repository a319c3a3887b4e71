/*
 * Plays event lists through the plugin and checks the audio for timing, pitch and level. The local
 * play function renders on a new Rig each time, so two renders share no state and can be compared
 * sample by sample; tests that need settings or several calls keep a rig of their own. Where a
 * test expects two renders to be equal, it often also shows that a small change in the events
 * makes them differ.
 */
#include <cmath>

#include "tests/module/PureTone.h"
#include "tests/support/Rig.h"
#include "tests/support/Signal.h"

namespace virela::test {
namespace {

using namespace hosting;

// Uses only the last 16384 samples, which skips the note's start, so the audio must be at least
// that long. With 24000 frames the first 7616 are left out.
double pitchOf(const std::vector<float>& audio, double lowHz, double highHz) {
    return Spectrum(Samples(audio).last(16384), Rig::kSampleRate).peakHz(lowHz, highHz);
}

std::vector<float> play(const std::vector<Event>& events, std::uint32_t frames, std::uint32_t bufferFrames = 256) {
    return Rig().play(events, frames, bufferFrames);
}

TEST(Play, ANoteStartsWithTheNextEngineBlockAndSoundsAtItsPitch) {
    const std::vector<float> audio = play({atFrame(100, noteOnEvent(69, 0.8))}, 24000);
    const std::vector<float> silence = play({}, 512);
    // The first sample that differs from silence marks the start. The comparison ends with the
    // shorter list, so a note that stays silent gives 512 and fails the upper bound.
    const auto start = std::ranges::mismatch(silence, audio).in1 - silence.begin();
    // The note arrives at frame 100, the next block starts at 128, and the limiter's lookahead
    // adds 32 frames, so nothing may sound before frame 160.
    EXPECT_GE(start, 128 + 32);
    EXPECT_LT(start, 256);
    EXPECT_GT(rms(audio), 0.003);
    EXPECT_NEAR(cents(pitchOf(audio, 300, 600), 440.0), 0.0, 2.0);
}

TEST(Play, TheBufferSizeDoesNotChangeTheSound) {
    // Two fold changes share frame 700, so the result depends on their order. Other events fall on
    // odd frames such as 3, 1501 and 4097, away from block borders.
    const std::vector<Event> phrase{atFrame(3, noteOnEvent(48, 0.9)),
                                    atFrame(700, paramEvent(kParamFold, 0.9)),
                                    atFrame(700, paramEvent(kParamFold, 0.4)),
                                    atFrame(1501, noteOnEvent(55, 0.5)),
                                    atFrame(2048, midiEvent({0xE0, 0, 96})),
                                    atFrame(4097, noteOffEvent(48)),
                                    atFrame(5000, paramEvent(kParamCrossfader, 0.6))};
    const std::vector<float> expected = play(phrase, 8192, 64);
    ASSERT_GT(rms(expected), 0.003);
    for (const std::uint32_t size : {1u, 37u, 100u, 1024u, 8192u})
        EXPECT_TRUE(play(phrase, 8192, size) == expected) << size;

    // With the two fold changes swapped, 0.9 is the value that stays. The different result shows
    // that events of one frame are kept in the order given.
    std::vector<Event> swapped = phrase;
    std::swap(swapped[1], swapped[2]);
    EXPECT_FALSE(play(swapped, 8192) == expected);
}

TEST(Play, MidiNotesActAsNoteEvents) {
    const std::vector<float> expected = play({noteOnEvent(60, 100 / 127.0), atFrame(2000, noteOffEvent(60))}, 6000);
    // In MIDI a note-on with velocity 0 is a release, so 0x90 has to end the note just as 0x80
    // does.
    for (const std::uint8_t release : {0x80, 0x90})
        EXPECT_TRUE(play({midiEvent({0x90, 60, 100}), atFrame(2000, midiEvent({release, 60, 0}))}, 6000) == expected);
    // Without a release the audio differs, so the equality above does depend on the note-off.
    EXPECT_FALSE(play({midiEvent({0x90, 60, 100})}, 6000) == expected);
}

TEST(Play, BendsAndTuningMessagesMoveThePitch) {
    const auto semitonesFromA = [](const std::vector<Event>& events) {
        return cents(pitchOf(play(events, 24000), 400, 800), 440.0) / 100;
    };
    // The bend is 96 * 128 = 12288, which is 4096 above the centre of 8192. Half of the way up
    // gives one semitone of a range of two.
    EXPECT_NEAR(semitonesFromA({noteOnEvent(69, 0.8), midiEvent({0xE0, 0, 96})}), 1.0, 0.02);

    const Event expressionOn = paramEvent(kParamExpression, 1);
    const Event semitoneUnits = paramEvent(kParamExprBendUnits, 1);
    // On the note's channel the bend is 68 * 128 - 8192 = 512, a sixteenth of the way up, or 3
    // semitones of a range of 48. The full downward bend on channel 3 must not touch the note on
    // channel 2.
    EXPECT_NEAR(semitonesFromA({expressionOn, semitoneUnits, noteOnEvent(69, 0.8, 2), midiEvent({0xE2, 0, 68}),
                                midiEvent({0xE3, 0, 0})}),
                3.0, 0.02);

    const Event tuning{.expression = {{sizeof(clap_event_note_expression_t), 0, 0, CLAP_EVENT_NOTE_EXPRESSION, 0},
                                      CLAP_NOTE_EXPRESSION_TUNING,
                                      -1,
                                      0,
                                      0,
                                      69,
                                      2.5}};
    EXPECT_NEAR(semitonesFromA({expressionOn, semitoneUnits, noteOnEvent(69, 0.8), tuning}), 2.5, 0.02);
    // The same tuning event has no effect while expression is left off.
    EXPECT_NEAR(semitonesFromA({noteOnEvent(69, 0.8), tuning}), 0.0, 0.02);

    constexpr std::uint8_t kRetuneKey[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0, 1, 69, 70, 0x40, 0, 0xF7};
    // The note comes 256 frames after the message, so that the new tuning is in place when it
    // starts.
    EXPECT_NEAR(semitonesFromA({sysexEvent(kRetuneKey), atFrame(256, noteOnEvent(69, 0.8))}), 1.5, 0.02);
}

TEST(Play, ThePedalHoldsAndThePanicMessagesEnd) {
    const auto levelAfter = [](const Event& last) {
        Rig rig;
        // Keeps the effects' tail out of the level measured at the end.
        rig.set(kParamMix, 0.0);
        const std::vector<float> audio = rig.play(
            {noteOnEvent(60, 0.8), midiEvent({0xB0, 64, 127}), atFrame(500, noteOffEvent(60)), atFrame(1000, last)},
            72000);
        return decibels(rms(Samples(audio).last(4800)));
    };
    // Controller 1 is the control case: the key is up since frame 500, yet the pedal keeps the
    // note sounding to the end. The other two messages have to end it.
    EXPECT_GT(levelAfter(midiEvent({0xB0, 1, 0})), -50.0);
    EXPECT_LT(levelAfter(midiEvent({0xB0, 64, 0})), -80.0);
    EXPECT_LT(levelAfter(midiEvent({0xB0, 120, 0})), -80.0);
}

TEST(Play, LiftingThePedalInMonoAndLegatoSoundsTheNewestKeyStillHeld) {
    constexpr double kMiddleC = 261.6256;
    for (const double mode : {1.0, 2.0}) {
        // Key 60 stays down throughout. Key 64 is let go at 4096 but held by the pedal until 6144,
        // and when the pedal lifts the voice has to return to 60.
        const Spectrum heard =
            PureTone({{kParamVoiceMode, mode}, {kParamRelease, 0.01}})
                .listen({noteOnEvent(60, 0.8), midiEvent({0xB0, 64, 127}), atFrame(2048, noteOnEvent(64, 0.8)),
                         atFrame(4096, noteOffEvent(64)), atFrame(6144, midiEvent({0xB0, 64, 0}))});
        EXPECT_GT(decibels(heard.peakAmplitude(200, 400)), -40.0) << "voice mode " << mode;
        EXPECT_NEAR(cents(heard.peakHz(), kMiddleC), 0.0, 2.0) << "voice mode " << mode;
    }
}

TEST(Play, AKeyThatGetsItsVoiceBackKeepsItsVelocity) {
    const Values oneVoice{{kParamVoiceCount, 1}, {kParamRelease, 0.01}};
    for (const double velocity : {0.0, 0.25}) {
        // The range from 200 to 400 Hz holds key 60 at about 262 Hz and leaves out key 72 at about
        // 523 Hz.
        const double alone = PureTone(oneVoice).listen({noteOnEvent(60, velocity)}).peakAmplitude(200, 400);
        const double refilled = PureTone(oneVoice)
                                    .listen({noteOnEvent(60, velocity), atFrame(2048, noteOnEvent(72, 0.8)),
                                             atFrame(4096, noteOffEvent(72))})
                                    .peakAmplitude(200, 400);
        EXPECT_EQ(decibels(alone) > -60.0, velocity > 0.0) << "velocity " << velocity;
        // Velocity 0 is silent, and levels of near silence can differ widely, so both are raised
        // to at least -120 dB before they are compared.
        EXPECT_NEAR(std::max(decibels(refilled), -120.0), std::max(decibels(alone), -120.0), 0.5)
            << "velocity " << velocity;
    }
}

TEST(Play, MalformedEventsAreIgnored) {
    // Both start as a valid loud note, so each would be heard if its one altered header field were
    // overlooked.
    Event foreign = noteOnEvent(60, 1.0), cutShort = foreign;
    foreign.header.space_id = 7;
    cutShort.header.size = sizeof(clap_event_header_t);
    EXPECT_TRUE(play({noteOnEvent(-1, 1.0), noteOnEvent(60, NAN), foreign, cutShort, sysexEvent({})}, 2048) ==
                play({}, 2048));
}

TEST(Play, EventsAreHandledEvenWithoutFramesOrOutputs) {
    Rig rig;
    rig.activate(Rig::kSampleRate, 64);
    // The event lies at frame 500 of a call that has no frames at all, and its value must still
    // arrive.
    rig.input().push(atFrame(500, paramEvent(kParamNoise, 0.25)));
    rig.process({}, {});
    EXPECT_EQ(rig.paramValue(kParamNoise), 0.25);

    rig.input().push(paramEvent(kParamNoise, 0.5));
    // The buffer is filled with 7.0 so that any write shows: a port with a single channel has to
    // be left untouched.
    std::vector<float> mono(64, 7.0f);
    float* channel = mono.data();
    clap_audio_buffer_t port{.data32 = &channel, .channel_count = 1};
    const clap_process_t call{
        .frames_count = 64, .audio_outputs = &port, .audio_outputs_count = 1, .in_events = rig.input().asInput()};
    // This test calls process directly, so it has to mark the thread as the audio thread itself
    // before the call.
    const HostServices::AudioThreadScope audioThread;
    EXPECT_EQ(rig.get()->process(rig.get(), &call), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(mono, std::vector<float>(64, 7.0f));
}

TEST(Play, ANoteDoesNotOutliveDeactivation) {
    Rig rig;
    ASSERT_GT(rms(rig.play({noteOnEvent(60, 1.0)}, 4800)), 0.003);
    // The key was never released, so only the restart between the two calls to play can have ended
    // the note.
    EXPECT_LT(decibels(rms(rig.play({}, 4800))), -80.0);
}

}  // namespace
}  // namespace virela::test

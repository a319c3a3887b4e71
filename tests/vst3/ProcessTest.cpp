/*
 * Feeds the same notes, controllers, automation and transport to the CLAP and the VST3 module and
 * demands identical samples from both. Events are queued first and then rendered: what a test adds
 * before a call to play or process goes in with the next buffer. Other tests drive the VST3 side
 * alone through state, reported values, odd call orders and a host's lag. The last ones use the
 * input and output event queues directly, without a module, to pin down order, postponing,
 * gestures and echoes.
 */
#include <cfenv>
#include <functional>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/support/Signal.h"
#include "tests/vst3host/Vst3Rig.h"
#include "vst3/InputEvents.h"
#include "vst3/OutputEvents.h"

namespace virela::test {
namespace {

using Texts = std::vector<std::string>;
constexpr int kBuffer = 256;

// The velocity is fixed at 0.75, the same that Duet::start gives the CLAP module. Nothing here
// checks the frame or the key, so tests can pass values outside the buffer or the MIDI range.
Vst::Event noteOn(int32 frame, int16 channel, int16 key, int32 id = -1) {
    return {.sampleOffset = frame, .type = Vst::Event::kNoteOnEvent, .noteOn = {channel, key, 0.0f, 0.75f, 0, id}};
}

// Plays the same music into both modules, each in its own words.
class Duet {
public:
    Duet() {
        clap.activate(Rig::kSampleRate, kBuffer);
        vst3.activate(Rig::kSampleRate, kBuffer);
    }

    // Takes a plain value and normalizes it with one function for both modules, so no difference
    // in rounding can creep in between them.
    void automate(int frame, int id, double plain) {
        sendClap(frame, hosting::paramEvent(id, paramToNormalized(id, plain)));
        vst3.changes.add(id, frame, paramToNormalized(id, plain));
    }

    // VST3 brings MIDI controllers as parameter changes, so the id comes from the module's own
    // controller mapping. The caller must give `normalized` and `midi` the same meaning, such as 3
    // / 127.0 beside a data byte of 3; nothing here checks that they agree.
    void control(int frame, int16 channel, Vst::CtrlNumber number, double normalized,
                 std::array<std::uint8_t, 3> midi) {
        sendClap(frame, hosting::midiEvent(midi));
        vst3.changes.add(vst3.controllerId(channel, number), frame, normalized);
    }

    void start(int frame, int16 channel, int16 key, int32 id = -1) {
        hosting::Event event = hosting::noteOnEvent(key, 0.75, channel);
        event.note.note_id = id;
        send(frame, event, noteOn(frame, channel, key, id));
    }

    void stop(int frame, int16 channel, int16 key) {
        send(frame, hosting::noteOffEvent(key, channel),
             {.type = Vst::Event::kNoteOffEvent, .noteOff = {channel, key, 0.0f, -1}});
    }

    // The two formats scale expressions differently, so the caller gives both values. For tuning,
    // 7.5 semitones are 0.5 + 7.5 / 240 = 0.53125 in VST3. Key and channel are -1 in the CLAP
    // event, which leaves the note id to pick the note.
    void express(int32 noteId, clap_note_expression clapId, double value, Vst::NoteExpressionTypeID type,
                 double normalized) {
        const clap_event_header_t header{sizeof(clap_event_note_expression_t), 0, 0, CLAP_EVENT_NOTE_EXPRESSION, 0};
        send(0, {.expression = {header, clapId, noteId, 0, -1, -1, value}},
             {.type = Vst::Event::kNoteExpressionValueEvent, .noteExpressionValue = {type, noteId, normalized}});
    }

    void send(int frame, const hosting::Event& clapEvent, Vst::Event vst3Event) {
        sendClap(frame, clapEvent);
        // Overwrites whatever offset the caller's event had, so callers can leave it out and the
        // two modules still get the same frame.
        vst3Event.sampleOffset = frame;
        vst3.events.events.push_back(vst3Event);
    }

    // Gives what the CLAP module played, having checked that the other played exactly the same.
    std::vector<float> play(int buffers) {
        std::vector<float> heard, left(kBuffer), right(kBuffer), otherLeft(kBuffer), otherRight(kBuffer);
        // The song position moves on by one buffer's length in beats and is kept between calls, so
        // a scene played after a warm-up continues the same transport.
        for (int i = 0; i < buffers; ++i, beats_ += kBuffer / Rig::kSampleRate * kTempo / 60.0) {
            using Context = Vst::ProcessContext;
            const clap_event_transport_t transport = hosting::transportAt(beats_, kTempo, true);
            Context context{.state = Context::kPlaying | Context::kTempoValid | Context::kProjectTimeMusicValid,
                            .projectTimeMusic = beats_,
                            .tempo = kTempo};
            clap.process(left, right, &transport);
            vst3.process(otherLeft, otherRight, &context);
            // An exact comparison, with no tolerance. It does not stop the run, so later buffers
            // are still played and checked after a mismatch.
            EXPECT_TRUE(left == otherLeft && right == otherRight) << "buffer " << i;
            heard.insert(heard.end(), left.begin(), left.end());
        }
        return heard;
    }

    Rig clap;
    Vst3Rig vst3;

private:
    static constexpr double kTempo = 173.0;

    void sendClap(int frame, const hosting::Event& event) { clap.input().push(hosting::atFrame(frame, event)); }

    double beats_ = 3.3;
};

TEST(Vst3, SoundsExactlyAsTheClapModuleDoes) {
    // Static, so that a lambda without captures can name it and so that it outlives the VST3
    // event, which holds only a pointer to the bytes.
    static constexpr std::uint8_t kRetuneKey[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0, 1, 60, 61, 0x40, 0, 0xF7};
    // Each scene runs while the note that `perform` started is sounding: channel 2, key 60, id 7.
    // Scenes that address a note or its channel must use these numbers, or they would change
    // nothing.
    const std::pair<const char*, std::function<void(Duet&)>> scenes[] = {
        {"automation among notes",
         [](Duet& d) {
             d.start(10, 0, 48);
             d.automate(70, kParamCutoffA, 300);
             d.start(140, 0, 67);
             d.automate(200, kParamCutoffA, 900);
             d.automate(130, kParamFold, 5);
         }},
        {"a synced LFO", [](Duet& d) { d.automate(0, kParamLfo1ModeUI, 2), d.automate(0, kParamLfo1Rate, 0.7); }},
        {"the pedal",
         [](Duet& d) {
             // The note is released at frame 100, just as in the `released` performance it is
             // compared with, so any difference comes from the pedal alone. The pedal goes down on
             // channel 0 and must hold a note on channel 2.
             d.control(0, 0, 64, 1.0, {0xB0, 64, 127}), d.stop(100, 2, 60);
         }},
        {"a mapped controller",
         [](Duet& d) {
             d.control(90, 0, 74, 3 / 127.0, {0xB0, 74, 3});
         }},
        {"pitch bend",
         [](Duet& d) {
             // The 14-bit bend 9000 is split into 7-bit halves, low one first: 9000 & 127 is 40
             // and 9000 >> 7 is 70, and 70 * 128 + 40 gives 9000 again.
             d.control(0, 2, Vst::kPitchBend, 9000 / 16383.0, {0xE2, 9000 & 127, 9000 >> 7});
         }},
        {"channel pressure",
         [](Duet& d) {
             d.control(0, 2, Vst::kAfterTouch, 100 / 127.0, {0xD2, 100, 0});
         }},
        {"poly pressure",
         [](Duet& d) {
             d.send(0, hosting::midiEvent({0xA2, 60, 127}),
                    {.type = Vst::Event::kPolyPressureEvent, .polyPressure = {2, 60, 1.0f, -1}});
         }},
        {"note tuning", [](Duet& d) { d.express(7, CLAP_NOTE_EXPRESSION_TUNING, 7.5, Vst::kTuningTypeID, 0.53125); }},
        {"note brightness",
         [](Duet& d) { d.express(7, CLAP_NOTE_EXPRESSION_BRIGHTNESS, 0.0, Vst::kBrightnessTypeID, 0.0); }},
        {"note pressure", [](Duet& d) { d.express(7, CLAP_NOTE_EXPRESSION_PRESSURE, 1.0, Vst::kCustomStart, 1.0); }},
        {"a tuning message",
         [](Duet& d) {
             d.send(0, hosting::sysexEvent(kRetuneKey),
                    {.type = Vst::Event::kDataEvent,
                     .data = {sizeof(kRetuneKey), Vst::DataEvent::kMidiSysEx, kRetuneKey}});
         }},
    };
    // Plays one buffer with the parameters set, then four with the note, and only then applies the
    // scene. Gives just the 24 buffers from the scene on, though Duet::play compares the earlier
    // ones as well. Each call has a new Duet, so no scene hears what another left behind.
    const auto perform = [](const std::function<void(Duet&)>& scene, bool releases) {
        Duet duet;
        duet.automate(0, kParamExpression, 1);
        duet.automate(0, kParamPressureTarget, 4);
        duet.play(1);
        duet.start(33, 2, 60, 7);
        duet.play(4);
        scene(duet);
        if (releases) duet.stop(100, 2, 60);
        return duet.play(24);
    };
    const auto held = perform([](Duet&) {}, false), released = perform([](Duet&) {}, true);
    // Two silent modules would also agree exactly, so the reference has to be audible before any
    // comparison means something.
    ASSERT_GT(rms(held), 0.005);
    for (const auto& [name, scene] : scenes) {
        SCOPED_TRACE(name);
        // The string_view makes this compare the text; two plain `const char*` would be compared
        // by address.
        const auto plain = name == std::string_view("the pedal") ? released : held;
        // Equal output alone would also pass if both modules ignored the event, so each scene must
        // differ audibly from the performance without it.
        EXPECT_GT(differenceDb(perform(scene, false), plain), -60.0) << "it changed nothing";
    }
}

// A host may leave any rounding mode set on its audio thread. It finds its mode there again after each buffer, and no
// sample changes.
TEST(Vst3, AHostsRoundingModeComesBackAndChangesNoSample) {
    const auto playUnder = [](int rounding) {
        Duet duet;
        duet.start(0, 0, 57);
        duet.automate(40, kParamCutoffA, 700);
        // Set only after the events are queued, so that their values are normalized under the
        // default mode and are the same in every run.
        EXPECT_EQ(std::fesetround(rounding), 0);
        const std::vector<float> heard = duet.play(8);
        EXPECT_EQ(std::fegetround(), rounding);
        // The mode belongs to the thread, so it must be put back before the test's own arithmetic
        // and the next run.
        std::fesetround(FE_TONEAREST);
        return heard;
    };
    const std::vector<float> nearest = playUnder(FE_TONEAREST);
    ASSERT_GT(rms(nearest), 0.005);
    for (const int rounding : {FE_TOWARDZERO, FE_UPWARD}) EXPECT_TRUE(playUnder(rounding) == nearest) << rounding;
}

TEST(Vst3, SharesItsStateWithTheClapModule) {
    Rig clap, secondClap;
    Vst3Rig vst3;
    clap.set(kParamFold, 6.25);
    ASSERT_TRUE(vst3.loadState(clap.saveState()));
    EXPECT_DOUBLE_EQ(vst3.controller->getParamNormalized(kParamFold), 0.75);
    vst3.host.loop->turn();
    EXPECT_EQ(vst3.host.calls, Texts{}) << "the host reads what it loaded itself";

    vst3.controller->setParamNormalized(kParamSpread, 0.25);  // no buffer will ever carry this
    // A load that fails must leave everything as it was: the save below still has to carry the
    // fold loaded before and the spread set just now.
    EXPECT_FALSE(vst3.loadState("not a state"));
    ASSERT_TRUE(secondClap.loadState(vst3.saveState()));
    EXPECT_DOUBLE_EQ(secondClap.paramValue(kParamFold), 0.75);
    EXPECT_DOUBLE_EQ(secondClap.paramValue(kParamSpread), 0.25);
}

// Long enough that a host can no longer be passing on anything it was told or sent before.
void waitOutHostLag(Vst3Rig& rig, std::span<float> left, std::span<float> right) {
    // Both limits have to pass. Sleeping processes no buffers, and the buffers alone may be done
    // sooner than kTime.
    std::this_thread::sleep_for(vst3::HostLag::kTime);
    for (std::uint64_t i = 0; i < vst3::HostLag::kBuffers; ++i) rig.process(left, right);
    rig.host.loop->turn();
}

TEST(Vst3, ReportsTheValuesThatAControllerMoves) {
    Vst3Rig rig;
    std::vector<float> left(kBuffer), right(kBuffer);
    rig.activate(48000, kBuffer);
    rig.process(left, right);
    EXPECT_TRUE(rig.reported.queues.empty()) << "a new instance has changed nothing";
    rig.changes.add(rig.controllerId(0, 74), 5, 1.0);
    rig.process(left, right);
    ASSERT_EQ(rig.reported.queues.size(), 1u);
    EXPECT_EQ(rig.reported.queues[0].id, static_cast<Vst::ParamID>(kParamCutoffA));
    EXPECT_EQ(rig.reported.queues[0].points.back().second, 1.0);

    // A value told to the controller shows at once, but only a buffer can make it last. A host may pass it on late,
    // and then it stays until it comes.
    rig.controller->setParamNormalized(kParamCutoffA, 0.5);
    EXPECT_EQ(rig.controller->getParamNormalized(kParamCutoffA), 0.5);
    for (int i = 0; i < 8; ++i) rig.process(left, right);
    rig.host.loop->turn();
    EXPECT_EQ(rig.controller->getParamNormalized(kParamCutoffA), 0.5);
    waitOutHostLag(rig, left, right);
    // With no buffer having brought the 0.5, the controller falls back to 1.0, the value that
    // controller 74 gave the processor above.
    EXPECT_EQ(rig.controller->getParamNormalized(kParamCutoffA), 1.0);
}

TEST(Vst3, CopesWithCallsInAnyOrderAndWithFloodsOfAutomation) {
    Vst3Rig rig;
    // Filled with ones, so that the silence checked below shows that the module wrote to the
    // buffers and did not just leave them.
    std::vector<float> left(4096, 1.0f), right(4096, 1.0f);
    rig.changes.add(kParamFold, 0, 0.5);
    rig.process(left, right);  // before it is even set up
    EXPECT_EQ(peak(left) + peak(right), 0.0);
    EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), 0.5);

    rig.component->setActive(true);
    rig.activate(96000, 4096);
    rig.changes.add(kParamFold, 0, 0.0);
    // A call without any frames still has to take in the parameter change.
    rig.process({}, {});
    EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), 0.0);

    // Three ramps with a point on every frame, 12288 points in all. Each falls from 1.0 at frame 0
    // to exactly 0.0 at frame 4095, so the last point must survive the flood for the check below
    // to hold.
    for (const Vst::ParamID id : {kParamFMIndex, kParamSpread, kParamResonanceB})
        for (int frame = 0; frame < 4096; ++frame) rig.changes.add(id, frame, 1.0 - frame / 4095.0);
    // Offsets before and after the buffer, and a key below the MIDI range. Key 69 must still
    // sound, which the 440 Hz peak in the following buffer shows.
    rig.events.events = {noteOn(-5, 0, 69), noteOn(99999, 0, -3)};
    rig.process(left, right);
    EXPECT_EQ(rig.controller->getParamNormalized(kParamResonanceB), 0.0);
    rig.process(left, right);
    EXPECT_NEAR(cents(Spectrum(left, 96000).peakHz(300, 600), 440.0), 0.0, 10.0);

    EXPECT_EQ(rig.controller->createView("another"), nullptr);
    const auto view = owned(rig.controller->createView(Vst::ViewType::kEditor));
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    rig.component->terminate();  // with processing on and the editor made
    rig.process(left, right);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST(Vst3, EventsThatCouldNotBeDeliveredOpenTheNextBuffer) {
    EventList notes;
    Vst::ProcessData data;
    data.numSamples = kBuffer;
    data.inputEvents = &notes;
    InputEvents events(16);
    // Out of order on purpose for the check below: key 60 at frame 100 must come out before key 61
    // at frame 200. The data event has no bytes and must not appear in the list.
    notes.events = {noteOn(200, 0, 61), {.type = Vst::Event::kDataEvent}, noteOn(100, 0, 60)};
    events.read(data);
    // Postponed events move to frame 0 of the next buffer, in their old order and ahead of what
    // that buffer brings, so the keys come out as 60, 61, 62.
    events.postpone();
    notes.events = {noteOn(0, 0, 62)};
    events.read(data);

    const clap_input_events_t& list = events.list();
    ASSERT_EQ(list.size(&list), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& note = *reinterpret_cast<const clap_event_note_t*>(list.get(&list, i));
        EXPECT_EQ(note.key, 60 + i);
        EXPECT_EQ(note.header.time, 0u);
    }
}

// A buffer that could not be delivered keeps the host's values, judged already, and those that the plug-in added for
// a save. Neither came with the next buffer, and a value of the plug-in's own is no copy that the host passed on.
TEST(Vst3, OnlyTheValuesThatABufferBringsAreJudged) {
    ParameterChanges changes;
    Vst::ProcessData data;
    data.numSamples = kBuffer;
    data.inputParameterChanges = &changes;
    InputEvents events(16, 4);
    changes.add(1, 0, 0.25);
    events.read(data);
    events.addLast([](const auto& add) { add(2, 0.5); });
    events.postpone();
    // The same object serves both reads, so without this the value for id 1 would come in again
    // with the second buffer and be judged.
    changes.queues.clear();
    changes.add(3, 10, 0.75);
    events.read(data);

    std::vector<clap_id> judged;
    // Returning true would drop the value. This one only records the ids it is asked about, so all
    // three values stay in the list.
    events.dropReadValuesIf([&](clap_id id, double) {
        judged.push_back(id);
        return false;
    });
    EXPECT_EQ(judged, std::vector<clap_id>{3});
    const clap_input_events_t& list = events.list();
    EXPECT_EQ(list.size(&list), 3u);
}

TEST(Vst3, TurnsGesturesIntoEditsOnTheMainThread) {
    HostObject host;
    vst3::HostLag lag;
    OutputEvents events(4, lag);
    const OutputEvents::Receiver receiver(events, nullptr);
    const auto push = [&](const hosting::Event& event) { receiver.list.try_push(&receiver.list, &event.header); };
    const auto gesture = [&](std::uint16_t type, clap_id id) {
        push({.gesture = {{sizeof(clap_event_param_gesture_t), 0, 0, type, 0}, id}});
    };

    for (const clap_id id : {1, 2}) {
        gesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, id);
        push(hosting::paramEvent(id, 0.25));
    }
    gesture(CLAP_EVENT_PARAM_GESTURE_END, 1);
    // Gesture 2 is still open here. Its begin and first edit are reported now, and the second
    // report must go on with its later edit and end without beginning it again. Calls are grouped
    // by parameter, so "end 1" comes before "begin 2" although it was pushed after it.
    events.reportGestures(host);
    push(hosting::paramEvent(2, 0.5));
    gesture(CLAP_EVENT_PARAM_GESTURE_END, 2);
    events.reportGestures(host);
    EXPECT_EQ(host.calls,
              (Texts{"begin 1", "edit 1 0.250000", "end 1", "begin 2", "edit 2 0.250000", "edit 2 0.500000", "end 2"}));

    EXPECT_FALSE(events.takeUnreported());
    // A value outside any gesture gives the host no edit calls, so it counts as unreported, unlike
    // the edits above.
    push(hosting::paramEvent(3, 1.0));
    EXPECT_TRUE(events.takeUnreported());

    // What the host sends back, in step or late, to the processor or to the controller.
    for (int buffer = 0; buffer < 8; ++buffer) lag.noteBufferDone();
    EXPECT_TRUE(events.isEcho(2, 0.5));
    EXPECT_TRUE(events.isEcho(2, 0.25)) << "an older edit, sent back after the last";
    EXPECT_TRUE(events.isEcho(3, 1.0)) << "a change that the instrument made by itself";
    EXPECT_FALSE(events.isEcho(2, 0.75)) << "the host's own value";
    // Value 0.0 on an id without edits: an empty record must not pass for an edit to zero.
    EXPECT_FALSE(events.isEcho(0, 0.0)) << "never edited";
    // An edit stops counting as an echo only when both the time and the number of buffers have
    // passed. After that the same value is the host's own automation and must be obeyed.
    std::this_thread::sleep_for(vst3::HostLag::kTime);
    for (std::uint64_t buffer = 0; buffer < vst3::HostLag::kBuffers; ++buffer) lag.noteBufferDone();
    EXPECT_FALSE(events.isEcho(2, 0.5)) << "automation that plays the edit back";
}

}  // namespace
}  // namespace virela::test

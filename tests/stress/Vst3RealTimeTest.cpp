/*
 * Holds the VST3 side to the same rule: no heap call and no lock while it processes. The first
 * test feeds one thread with events, parameter points, empty buffers and stops. The second keeps
 * an audio thread processing while other threads save and load. The lists that the module reports
 * into belong to the host, so they get their room before counting starts.
 */
#include <atomic>
#include <thread>

#include "model/Parameters.h"
#include "tests/stress/CallCounts.h"
#include "tests/support/Signal.h"
#include "tests/vst3host/Vst3Rig.h"

namespace virela::test {
namespace {

constexpr int32 kFrames = 256;

// Replaces the last buffer's input. kParamFold gets 3 points or 10000, and the last of those falls
// at offset 9999 / 40 = 249, still within kFrames.
void queueEveryKindOfEvent(Vst3Rig& rig, int buffer) {
    using Event = Vst::Event;
    static constexpr std::uint8_t kRetuneKey[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0, 1, 60, 61, 0x40, 0, 0xF7};
    const auto key = static_cast<int16>(50 + buffer % 20);
    // The list is not in order of time: the note-off at 200 stands before its note-on at 9. The
    // buffer number serves as note id and ties the events of one note together. A tuning of 0.5
    // means none, so 0.51 raises the note by 0.01 * 240 = 2.4 semitones.
    rig.events.events = {
        {.sampleOffset = 200, .type = Event::kNoteOffEvent, .noteOff = {0, key, 0.0f, buffer}},
        {.sampleOffset = 9, .type = Event::kNoteOnEvent, .noteOn = {0, key, 12.0f, 0.75f, 0, buffer}},
        {.sampleOffset = 50, .type = Event::kPolyPressureEvent, .polyPressure = {0, key, 0.5f, buffer}},
        {.sampleOffset = 60,
         .type = Event::kNoteExpressionValueEvent,
         .noteExpressionValue = {Vst::kTuningTypeID, buffer, 0.51}},
        {.type = Event::kDataEvent, .data = {sizeof(kRetuneKey), Vst::DataEvent::kMidiSysEx, kRetuneKey}}};

    rig.changes.queues.clear();
    // VST3 brings MIDI controllers in as parameter changes. The value alternates between 0.5 and
    // 0.75, so each buffer brings a real change.
    rig.changes.add(rig.controllerId(0, 74), 5, 0.5 + buffer % 2 * 0.25);
    rig.changes.add(rig.controllerId(3, Vst::kPitchBend), 70, 0.6);
    // Now and then there are more points than the module has room for.
    for (int point = 0; point < (buffer % 10 == 5 ? 10000 : 3); ++point)
        rig.changes.add(kParamFold, point / 40, point % 7 / 7.0);
}

TEST(RealTime, Vst3ProcessingNeitherAllocatesNorLocks) {
    if (!callsAreCounted()) GTEST_SKIP();
    Vst3Rig rig;
    ASSERT_GT(callsDuring([&] { rig.saveState(); }).locks, 0) << "the module's calls go unseen";
    rig.activate(48000, kFrames);

    std::vector<float> left(kFrames), right(kFrames);
    float* channels[] = {left.data(), right.data()};
    Vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    Vst::ProcessContext context{.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid,
                                .tempo = 120.0};
    Vst::ProcessData data;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = &rig.events;
    data.inputParameterChanges = &rig.changes;
    data.outputParameterChanges = &rig.reported;
    data.processContext = &context;

    // The host's own list must not grow while the calls are counted.
    rig.reported.add(kParamCutoffA, 0, 0.0);
    // The loop never empties this queue, so the room has to last for all 100 buffers.
    rig.reported.queues[0].points.reserve(1000);

    double loudest = 0.0;
    for (int buffer = 0; buffer < 100; ++buffer) {
        queueEveryKindOfEvent(rig, buffer);
        // Buffers 0, 25, 50 and 75 have no frames. Of these, 0 and 50 lose their events too, which
        // leaves a pure flush of parameters.
        data.numSamples = buffer % 25 == 0 ? 0 : kFrames;
        if (buffer % 50 == 0) rig.events.events.clear();
        const CallCounts made = callsDuring([&] {
            rig.processor->process(data);
            // A host may stop processing from its audio thread, so the stop is counted as well.
            if (buffer % 50 == 49) rig.processor->setProcessing(false);
        });
        ASSERT_EQ(made.heap, 0) << "buffer " << buffer;
        ASSERT_EQ(made.locks, 0) << "buffer " << buffer;
        loudest = std::max(loudest, peak(left));
    }
    EXPECT_GT(loudest, 0.005);
    // Shows that the module did report values while it was being counted.
    EXPECT_GT(rig.reported.queues[0].points.size(), 50u);
}

// The buffers that bring a save's values in, and those that a load on another thread waits for or drops values from.
TEST(RealTime, Vst3BuffersDuringSavesAndLoadsNeitherAllocateNorLock) {
    if (!callsAreCounted()) GTEST_SKIP();
    constexpr int kSaves = 60;
    Vst3Rig rig;
    const std::string loaded = rig.saveState();
    rig.activate(48000, kFrames);
    std::atomic<bool> done{false};
    std::atomic<int> buffers{0};
    // Written by the audio thread alone and read after the join, so it needs no atomic.
    CallCounts made;
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        float* channels[] = {left.data(), right.data()};
        Vst::AudioBusBuffers output;
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        Vst::ProcessData data;
        data.numSamples = kFrames;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = &rig.events;
        data.inputParameterChanges = &rig.changes;
        data.outputParameterChanges = &rig.reported;
        rig.reported.add(kParamCutoffA, 0, 0.0);
        // How many buffers will run is not known beforehand, hence far more room than above.
        rig.reported.queues[0].points.reserve(100000);
        rig.changes.add(kParamFold, 0, 0.5);
        rig.changes.queues[0].points.reserve(16);
        while (!done.load()) {
            rig.changes.queues[0].points.assign(1, {0, buffers.load() % 7 / 7.0});
            // Counts are kept per thread, so what the saves and loads allocate or lock on theirs
            // does not show here.
            const CallCounts buffer = callsDuring([&] { rig.processor->process(data); });
            made.heap += buffer.heap;
            made.locks += buffer.locks;
            buffers.fetch_add(1);
        }
    });
    while (buffers.load() < 4) std::this_thread::yield();
    for (int save = 1; save <= kSaves; ++save) {
        // Runs from 1/61 to 60/61, a new value for every save or load.
        rig.controller->setParamNormalized(kParamCutoffA, save / double(kSaves + 1));
        // Every third turn loads, which makes 20 loads and 40 saves, each on a thread of its own
        // that ends before the next begins.
        std::thread other([&] { save % 3 == 0 ? void(rig.loadState(loaded)) : void(rig.saveState()); });
        other.join();
    }
    done.store(true);
    audio.join();
    // Fewer buffers would mean that the audio thread hardly ran beside the saves.
    EXPECT_GT(buffers.load(), kSaves);
    EXPECT_EQ(made.heap, 0);
    EXPECT_EQ(made.locks, 0);
}

}  // namespace
}  // namespace virela::test

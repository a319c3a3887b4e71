/*
 * Plays 3000 short buffers of random events through the CLAP plug-in, loads states in between, and
 * demands that no buffer makes a heap call or takes a lock. Loading, queueing and idling share the
 * thread with processing but stay outside callsDuring, so only the audio side of each hand-over is
 * counted.
 */
#include <random>

#include "tests/stress/CallCounts.h"
#include "tests/support/Rig.h"
#include "tests/support/SavedData.h"
#include "tests/support/Signal.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using namespace hosting;

// A state that uses every hand-over to the audio thread.
std::string busyState(const std::string& samplePath, int oscType) {
    // lfoShapes is JSON inside a JSON string, hence its escaped quotes. samplePath goes in as it
    // is, so it must hold nothing that JSON would escape.
    const std::string json = R"({"samplePath":")" + samplePath +
                             R"(","ratioLocked":true,"selectedDegrees":[[0,0],[1,0]],
        "localTuning":{"intervals":[1,1.2,1.5],"period":2},"ratioSeq":{"enabled":true,"runMode":0,"steps":[0.2,0.9],"stepCount":2},
        "seqLane1":{"enabled":true,"steps":[1],"stepCount":1},"envFeel":2,
        "lfoShapes":"{\"lfo1\":{\"A\":{\"drawn\":true,\"name\":\"\",\"points\":[[0,0,0],[1,1,0]]}}}",
        "snapshotADsp":{"oscType":)" +
                             std::to_string(oscType) + R"(},"snapshotBDsp":{"fold":1,"foldType":1,"shapeMode":1}})";
    return blobHead(12, 303, {}, json) + u8(oscType == 0) + u32(60) + u32(1) + padBytes(12, 303, {}) + lineBytes() +
           grooveBytes();
}

void queueRandomEvents(EventList& input, std::mt19937& random, std::uint32_t frames) {
    // Static, because a CLAP sysex event points to its bytes, and they are read only once the
    // buffer is processed.
    static constexpr std::uint8_t kRetuneKey[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0, 1, 60, 61, 0x40, 0, 0xF7};
    const auto byte = [&](unsigned first, unsigned count) {
        return static_cast<std::uint8_t>(first + random() % count);
    };
    const Event events[] = {noteOnEvent(byte(56, 12), 0.8, byte(0, 3)),
                            noteOffEvent(byte(56, 12), byte(0, 3)),
                            paramEvent(random() % kParamCount, byte(0, 101) / 100.0),
                            paramEvent(random() % kParamCount, byte(0, 25) / 100.0),
                            midiEvent({byte(0x80, 0x70), byte(0, 128), byte(0, 128)}),
                            sysexEvent(kRetuneKey)};
    for (const Event& event : events) input.push(atFrame(random() % frames, event));
}

TEST(RealTime, ProcessingNeitherAllocatesNorLocks) {
    if (!callsAreCounted()) GTEST_SKIP();
    Rig rig;
    // A save must show up in both counts, or the zeros asserted below would prove nothing.
    const CallCounts saving = callsDuring([&] { rig.saveState(); });
    ASSERT_GT(saving.heap, 1000) << "the module's heap calls go unseen";
    ASSERT_GT(saving.locks, 0) << "the module's locks go unseen";

    const TempFolder folder;
    rig.activate(Rig::kSampleRate, 200);
    std::vector<float> left(200), right(200);
    std::mt19937 random(1);
    double loudest = 0.0;
    for (int buffer = 0; buffer < 3000; ++buffer) {
        // Ten loads, at buffers 150, 450 and so on to 2850, with oscType 0 and 1 in turn and a new
        // sample path each time.
        if (buffer % 300 == 150) {
            const std::string sample = folder.write(std::to_string(buffer) + ".wav", sawWavFile(5000));
            ASSERT_TRUE(rig.loadState(busyState(sample, buffer / 300 % 2)));
        }
        queueRandomEvents(rig.input(), random, 200);
        const clap_event_transport_t transport = transportAt(buffer % 100 * 0.01, 144.0, buffer % 500 < 400);
        const CallCounts made = callsDuring([&] {
            rig.process(left, right, &transport);
            // CLAP allows reset only on the audio thread, a part that this thread plays here for
            // the length of the scope.
            const HostServices::AudioThreadScope audioThread;
            if (buffer % 700 == 699) rig.get()->reset(rig.get());
        });
        ASSERT_EQ(made.heap, 0) << "buffer " << buffer;
        ASSERT_EQ(made.locks, 0) << "buffer " << buffer;
        ASSERT_TRUE(allFinite(left));
        loudest = std::max(loudest, peak(left));
        rig.idle();
    }
    // A silent plug-in would pass the checks above without doing the work they are about.
    EXPECT_GT(loudest, 0.01);
}

}  // namespace
}  // namespace virela::test

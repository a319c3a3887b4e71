#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/support/Signal.h"
#include "tests/vst3host/Vst3Rig.h"

// Hosts that stop and start processing on the thread that processes, while the main thread edits.
namespace virela::test {
namespace {

constexpr int32 kFrames = 64;

constexpr int kBuffersPerNote = 200;
constexpr int kBuffersBeforeCount = 50;  // the first note's attack is over

bool isSilent(const std::vector<float>& samples) {
    return std::ranges::all_of(samples, [](float sample) { return sample == 0.0f; });
}

// A note sounds all the while, which every buffer after the first few must carry.
void playAndCount(Vst3Rig& rig, int buffer, std::vector<float>& left, std::vector<float>& right,
                  std::atomic<int>& silent) {
    if (buffer % kBuffersPerNote == 0) {
        const auto key = static_cast<int16>(buffer / kBuffersPerNote % 2 ? 57 : 60);
        rig.events.events.push_back({.type = Vst::Event::kNoteOnEvent, .noteOn = {0, key, 0.0f, 0.8f, 0, -1}});
    }
    rig.process(left, right);
    if (buffer >= kBuffersBeforeCount && isSilent(left)) silent++;
}

// A restart on the thread that processes, or on another of the host's audio threads, leaves only a moment between the
// stop and the next buffer, and an edit that comes then must not take the instrument from that buffer. The main thread
// edits as fast as it can, so that it often does.
TEST(ThreadsVst3Restart, NoBufferGoesSilentWhenAnAudioThreadRestartsProcessingDuringEdits) {
    constexpr int kRestarts = 1000;
    constexpr int kBuffersPerRestart = 5;
    for (const bool onAnotherThread : {false, true}) {
        SCOPED_TRACE(onAnotherThread ? "restarted on another audio thread" : "restarted on the thread that processes");
        Vst3Rig rig;
        rig.activate(48000, kFrames);
        std::atomic<bool> done{false};
        std::atomic<int> silentAfterRestart{0}, silentOther{0};
        std::thread audio([&] {
            std::vector<float> left(kFrames), right(kFrames);
            for (int buffer = 0; buffer < kRestarts * kBuffersPerRestart; ++buffer) {
                const bool restarted = buffer % kBuffersPerRestart == 0 && buffer > 0;
                playAndCount(rig, buffer, left, right, restarted ? silentAfterRestart : silentOther);
                if (buffer % kBuffersPerRestart == kBuffersPerRestart - 1) {
                    const auto restart = [&] {
                        rig.processor->setProcessing(false);
                        rig.processor->setProcessing(true);
                    };
                    if (onAnotherThread)
                        std::thread(restart).join();
                    else
                        restart();
                }
            }
            done.store(true);
        });
        for (int edit = 0; !done.load(); ++edit) {
            rig.controller->setParamNormalized(kParamFoldBias, (edit % 64) / 64.0);
            if (edit % 16 == 0) rig.host.loop->turn();
        }
        audio.join();
        EXPECT_EQ(silentAfterRestart.load(), 0) << "of " << kRestarts << " restarts";
        EXPECT_EQ(silentOther.load(), 0);
    }
}

// A host that stops and starts on its main thread holds its buffers back meanwhile, and sends the first soon after the
// start. The edits that the main thread makes then must not take the instrument from it.
TEST(ThreadsVst3Restart, NoBufferGoesSilentWhenTheMainThreadRestartsProcessingBetweenEdits) {
    constexpr int kRestarts = 1000;
    constexpr int kEditsPerRestart = 40;
    Vst3Rig rig;
    rig.activate(48000, kFrames);
    std::atomic<bool> done{false}, sending{true}, holdingBack{false};
    std::atomic<int> silentFirst{0}, silentOther{0};
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        bool first = false;
        for (int buffer = 0; !done.load();) {
            if (!sending.load()) {
                holdingBack.store(true);
                while (!sending.load() && !done.load()) std::this_thread::yield();
                holdingBack.store(false);
                first = true;
                continue;
            }
            playAndCount(rig, buffer++, left, right, first ? silentFirst : silentOther);
            first = false;
        }
    });
    for (int restart = 0; restart < kRestarts; ++restart) {
        for (int edit = 0; edit < kEditsPerRestart; ++edit) {
            rig.controller->setParamNormalized(kParamFoldBias, edit / double(kEditsPerRestart));
            if (edit % 16 == 0) rig.host.loop->turn();
        }
        sending.store(false);
        while (!holdingBack.load()) std::this_thread::yield();
        rig.processor->setProcessing(false);
        rig.controller->setParamNormalized(kParamFoldBias, 1.0);
        rig.processor->setProcessing(true);
        sending.store(true);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(silentFirst.load(), 0) << "of " << kRestarts << " restarts";
    EXPECT_EQ(silentOther.load(), 0);
}

// An edit made after a stop on the thread that processes reaches the instrument, although this host never queues it:
// with the first buffer after a restart, or once the stop has lasted, when no buffer and no save brings it in.
TEST(ThreadsVst3Restart, AnEditAfterAStopOnTheAudioThreadReachesTheInstrument) {
    for (const bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "a stop that lasts" : "a restart");
        Vst3Rig rig;
        rig.activate(48000, kFrames);
        std::vector<float> left(kFrames), right(kFrames);
        const auto onAudioThread = [](const auto& work) { std::thread(work).join(); };
        onAudioThread([&] {
            rig.events.events = {{.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 60, 0.0f, 0.8f, 0, -1}}};
            for (int buffer = 0; buffer < 20; ++buffer) rig.process(left, right);
            rig.processor->setProcessing(false);
        });
        ASSERT_GT(peak(left), 0.01);

        rig.controller->setParamNormalized(kParamGain, 0.0);
        if (lasting) {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // far longer than any restart
            rig.host.loop->turn();
        }
        onAudioThread([&] {
            rig.processor->setProcessing(true);
            for (int buffer = 0; buffer < 100; ++buffer) rig.process(left, right);
        });
        EXPECT_LT(peak(left), 1e-4);
    }
}

}  // namespace
}  // namespace virela::test

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/support/Signal.h"
#include "tests/vst3host/Vst3Rig.h"

// Hosts that stop and start processing on the thread that processes, or on another thread than the one that stopped,
// while the main thread edits or saves.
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

// A host that stops on its main thread may start again on its audio thread and send a buffer at once, while the main
// thread edits without a pause.
TEST(ThreadsVst3Restart, NoBufferGoesSilentWhenTheAudioThreadStartsAfterAStopOnTheMainThread) {
    constexpr int kRestarts = 2000;
    Vst3Rig rig;
    rig.activate(48000, kFrames);
    enum Phase { kPlaying, kStopWanted, kStopped };
    std::atomic<int> phase{kPlaying};
    std::atomic<bool> done{false};
    std::atomic<int> silentFirst{0}, silentOther{0};
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        rig.events.events = {{.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 60, 0.0f, 0.8f, 0, -1}}};
        for (int buffer = 0; buffer < kBuffersBeforeCount; ++buffer) rig.process(left, right);
        std::mt19937 random(1);
        for (int restart = 0; restart < kRestarts; ++restart) {
            phase.store(kStopWanted);
            while (phase.load() != kStopped) std::this_thread::yield();
            for (int spin = std::uniform_int_distribution(0, 2000)(random); spin > 0; --spin) phase.load();
            rig.processor->setProcessing(true);
            phase.store(kPlaying);
            const auto key = static_cast<int16>(50 + restart % 20);
            rig.events.events = {{.type = Vst::Event::kNoteOnEvent, .noteOn = {0, key, 0.0f, 0.8f, 0, -1}}};
            rig.process(left, right);
            const bool firstSilent = isSilent(left);
            if (firstSilent) silentFirst++;
            for (int buffer = 0; buffer < 3; ++buffer) {
                rig.process(left, right);
                if (!firstSilent && isSilent(left)) silentOther++;
            }
        }
        done.store(true);
    });
    for (int edit = 0; !done.load(); ++edit) {
        if (phase.load() == kStopWanted) {
            rig.processor->setProcessing(false);
            phase.store(kStopped);
        }
        rig.controller->setParamNormalized(kParamFoldBias, (edit % 64) / 64.0);
        if (edit % 16 == 0) rig.host.loop->turn();
    }
    audio.join();
    EXPECT_EQ(silentFirst.load(), 0) << "of " << kRestarts << " restarts";
    EXPECT_EQ(silentOther.load(), 0);
}

// A host that activates without a word about processing and sends its first buffer soon after, while the main thread
// edits and saves: no save may hold the instrument when that buffer comes, and each holds the edit before it.
TEST(ThreadsVst3Restart, TheFirstBufferAfterAnActivationIsNotSilencedBySaves) {
    constexpr int kActivations = 100;
    Vst3Rig rig, reader;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kFrames, 48000};
    ASSERT_EQ(rig.processor->setupProcessing(setup), kResultOk);
    enum Phase { kInactive, kActive, kPlayed };
    std::atomic<int> phase{kInactive};
    std::atomic<int> silentFirst{0};
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        std::mt19937 random(1);
        for (int activation = 0; activation < kActivations; ++activation) {
            while (phase.load() != kActive) std::this_thread::yield();
            for (int spin = std::uniform_int_distribution(0, 20000)(random); spin > 0; --spin) phase.load();
            rig.events.events = {{.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 60, 0.0f, 0.8f, 0, -1}}};
            rig.process(left, right);
            if (isSilent(left)) silentFirst++;
            phase.store(kPlayed);
        }
    });
    int staleSaves = 0;
    for (int activation = 0; activation < kActivations; ++activation) {
        ASSERT_EQ(rig.component->setActive(true), kResultOk);
        phase.store(kActive);
        for (int edit = 0; phase.load() == kActive; ++edit) {
            const double value = (edit % 64) / 64.0;
            rig.controller->setParamNormalized(kParamFoldBias, value);
            const std::string saved = rig.saveState();
            if (edit % 8 == 0 && (!reader.loadState(saved) ||
                                  std::abs(reader.controller->getParamNormalized(kParamFoldBias) - value) > 1e-6))
                ++staleSaves;
        }
        ASSERT_EQ(rig.component->setActive(false), kResultOk);
        phase.store(kInactive);
    }
    audio.join();
    EXPECT_EQ(silentFirst.load(), 0) << "of " << kActivations << " activations";
    EXPECT_EQ(staleSaves, 0);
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

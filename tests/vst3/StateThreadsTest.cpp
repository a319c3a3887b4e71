#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/vst3host/Vst3Rig.h"

// Hosts save and load from threads of their own (autosaves, undo points, offline renders) while the user goes on
// editing on the main thread.
namespace virela::test {
namespace {

constexpr double kMono = 0.5;  // of the three voice modes

double foldOf(const Vst3Rig& reader, const std::string& state) {
    EXPECT_TRUE(reader.loadState(state));
    return reader.controller->getParamNormalized(kParamFold);
}

// Plays buffers on a thread of its own for as long as it lives, and passes on the values queued for them.
class AudioThread {
public:
    AudioThread(Vst3Rig& rig, int32 frames)
        : thread_([&rig, frames, this] {
              std::vector<float> left(frames), right(frames);
              while (!done_.load()) {
                  {
                      const std::lock_guard lock(mutex_);
                      for (const auto& [id, value] : queued_) rig.changes.add(id, 0, value);
                      queued_.clear();
                  }
                  rig.process(left, right);
              }
          }) {}
    ~AudioThread() {
        done_.store(true);
        thread_.join();
    }

    void queue(Vst::ParamID id, double value) {
        const std::lock_guard lock(mutex_);
        queued_.emplace_back(id, value);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<Vst::ParamID, double>> queued_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The main thread edits and idles, as a host that plays queues each edit for the next buffer, while the other thread
// saves. Each save holds the edit made before it began, or a later one. While playing, the controller shows the
// instrument's value again once a buffer has brought the edit in; a save holds at least what it showed.
TEST(ThreadsVst3State, ASaveOnAnotherThreadHoldsTheEditsMadeBeforeIt) {
    constexpr int kSaves = 60;
    constexpr int kEdits = 1 << 19;  // values that the instrument tells apart, and takes for changes
    const auto foldAt = [](int edit) { return edit / double(kEdits); };
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        Vst3Rig rig, reader;
        std::optional<AudioThread> audio;
        if (playing) {
            rig.activate(48000, 128);
            audio.emplace(rig, 128);
        }
        rig.controller->setParamNormalized(kParamFold, foldAt(1));
        if (audio) audio->queue(kParamFold, foldAt(1));
        std::atomic<int> lastEdit{1};
        const auto editShown = [&] {
            return static_cast<int>(std::lround(rig.controller->getParamNormalized(kParamFold) * kEdits));
        };
        std::atomic<bool> saving{true};
        std::thread saver([&] {
            for (int save = 0; save < kSaves; ++save) {
                const int made = lastEdit.load();
                const int shown = editShown();
                const int before = playing ? std::min(made, shown) : made;
                const auto saved = static_cast<int>(std::lround(foldOf(reader, rig.saveState()) * kEdits));
                const int after = lastEdit.load() + 1;  // which may be under way
                EXPECT_TRUE(saved >= before && saved <= after)
                    << "saved edit " << saved << ", made after " << before << " and before " << after
                    << (playing ? ", playing" : ", stopped");
            }
            saving.store(false);
        });
        int edit = 1;
        while (saving.load()) {
            if (edit < kEdits - 1) {
                ++edit;
                rig.controller->setParamNormalized(kParamFold, foldAt(edit));
                if (audio) audio->queue(kParamFold, foldAt(edit));
                lastEdit.store(edit);
            }
            if (edit % 4 == 0) rig.host.loop->turn();
            std::this_thread::yield();
        }
        saver.join();
        const int shown = editShown();
        EXPECT_EQ(std::lround(foldOf(reader, rig.saveState()) * kEdits), playing ? shown : edit);
    }
}

// The main thread edits another parameter and idles while the other thread loads. What the last load brought stays,
// and the host hears of it on the main thread only (the host objects check that).
TEST(ThreadsVst3State, ALoadOnAnotherThreadLeavesTheMainThreadItsOwnWork) {
    constexpr int kLoads = 150;
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        Vst3Rig rig;
        std::vector<std::string> states;
        for (const double fold : {0.25, 0.75}) {
            rig.controller->setParamNormalized(kParamFold, fold);
            states.push_back(rig.saveState());
        }
        std::optional<AudioThread> audio;
        if (playing) {
            rig.activate(48000, 128);
            audio.emplace(rig, 128);
        }
        std::atomic<bool> loading{true};
        std::thread loader([&] {
            for (int load = 0; load < kLoads; ++load) EXPECT_TRUE(rig.loadState(states[load % 2]));
            loading.store(false);
        });
        for (int edit = 0; loading.load(); ++edit) {
            rig.controller->setParamNormalized(kParamCutoffA, edit % 100 / 100.0);
            rig.host.loop->turn();
        }
        loader.join();
        audio.reset();
        rig.host.loop->turn();
        EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), 0.75);
        Vst3Rig reader;
        EXPECT_EQ(foldOf(reader, rig.saveState()), 0.75);
    }
}

// A load that comes while a buffer is being rendered wins over the values that the host queued in it before the load,
// wherever in the buffer they sit, whether the controller was told of them or not.
TEST(ThreadsVst3State, ALoadWinsOverTheBufferUnderWay) {
    constexpr int32 kFrames = 4096;
    constexpr int kTries = 12;
    for (const int32 offset : {0, kFrames - 1}) {
        for (const bool announced : {true, false}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + (announced ? ", announced" : ", only queued"));
            Vst3Rig rig;
            rig.activate(48000, kFrames);
            const std::string poly = rig.saveState();
            std::vector<float> left(kFrames), right(kFrames);
            for (int key = 0; key < 8; ++key)  // a full buffer takes a while to render
                rig.events.events.push_back(
                    {.type = Vst::Event::kNoteOnEvent, .noteOn = {0, static_cast<int16>(48 + key), 0.0f, 0.8f, 0, -1}});
            rig.process(left, right);
            for (int attempt = 0; attempt < kTries && !HasFailure(); ++attempt) {
                if (announced) rig.controller->setParamNormalized(kParamVoiceMode, kMono);
                rig.changes.add(kParamVoiceMode, offset, kMono);
                const int readsBefore = rig.changes.reads.load();
                std::thread buffer([&] { rig.process(left, right); });
                while (rig.changes.reads.load() == readsBefore) std::this_thread::yield();  // under way
                ASSERT_TRUE(rig.loadState(poly));
                buffer.join();
                rig.process(left, right);
                rig.host.loop->turn();
                EXPECT_EQ(rig.controller->getParamNormalized(kParamVoiceMode), 0.0) << "attempt " << attempt;
            }
        }
    }
}

// A save on another thread waits for the next buffer to bring in the value it found, while the host saves on the thread
// that processes, which flushes it in at once. The value left for that buffer is old by the time it comes, and must not
// take back the edit that the host passes on with it.
TEST(ThreadsVst3State, AValueLeftForAWaitingSaveOutlivesNoLaterEdit) {
    constexpr int kTries = 5;
    constexpr double kFound = 0.25, kLater = 0.75;
    for (int attempt = 0; attempt < kTries && !HasFailure(); ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Vst3Rig rig, reader;
        std::vector<float> left(128), right(128);
        rig.activate(48000, 128);
        rig.process(left, right);
        rig.controller->setParamNormalized(kParamFold, kFound);  // which no buffer carries
        std::string waited;
        std::thread saver([&] { waited = rig.saveState(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // most often, the save waits by then
        const std::string direct = rig.saveState();
        rig.controller->setParamNormalized(kParamFold, kLater);
        rig.changes.add(kParamFold, 0, kLater);
        rig.process(left, right);
        saver.join();
        EXPECT_EQ(foldOf(reader, direct), kFound);
        const double saved = foldOf(reader, waited);
        EXPECT_TRUE(saved == kFound || saved == kLater) << saved;  // the edit before it, or a later one
        for (int next = 0; next < 3; ++next) {
            rig.process(left, right);
            rig.host.loop->turn();
        }
        EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), kLater);
        EXPECT_EQ(foldOf(reader, rig.saveState()), kLater);
    }
}

// The notes of a buffer, which the host hands over after its automation. This host holds a buffer there, with the
// automation read already, until it is let go.
struct HeldNotes final : Lent<Vst::IEventList> {
    std::atomic<bool> hold{true}, holding{false};

    int32 PLUGIN_API getEventCount() override { return 1; }
    tresult PLUGIN_API getEvent(int32, Vst::Event& event) override {
        holding.store(true);
        while (hold.load()) std::this_thread::yield();
        event = {.type = Vst::Event::kNoteOnEvent, .noteOn = {0, 60, 0.0f, 0.8f, 0, -1}};
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kNotImplemented; }
};

// Plays a buffer with these notes, if any, and hands what the instrument reports to `reported`.
void playWith(Vst3Rig& rig, Vst::IEventList* notes, Vst::IParameterChanges& reported) {
    std::vector<float> left(128), right(128);
    float* channels[] = {left.data(), right.data()};
    Vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    Vst::ProcessData data;
    data.numSamples = 128;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = notes;
    data.inputParameterChanges = &rig.changes;
    data.outputParameterChanges = &reported;
    EXPECT_EQ(rig.processor->process(data), kResultOk);
    rig.changes.queues.clear();
}

// While no buffer is being rendered, an edit goes straight to the instrument. The first buffer after an activation or
// a stop may still carry the host's older value, read before the edit or after it, and must neither take the edit back
// nor let a save miss it.
TEST(ThreadsVst3State, AnEditOutlastsTheOlderValuesOfTheFirstBuffer) {
    constexpr double kOlder = 0.25, kEdit = 0.75;
    for (const bool stoppedBefore : {false, true}) {
        for (const bool readBefore : {true, false}) {
            SCOPED_TRACE(std::string(stoppedBefore ? "after a stop" : "after the activation") +
                         (readBefore ? ", read before the edit" : ", read after it"));
            Vst3Rig rig, reader;
            std::vector<float> left(128), right(128);
            rig.activate(48000, 128);
            if (stoppedBefore) {
                rig.process(left, right);
                EXPECT_EQ(rig.processor->setProcessing(false), kResultOk);
            }
            rig.controller->setParamNormalized(kParamFold, kOlder);
            rig.changes.add(kParamFold, 0, kOlder);
            if (readBefore) {
                HeldNotes notes;
                std::thread buffer([&] { playWith(rig, &notes, rig.reported); });
                while (!notes.holding.load()) std::this_thread::yield();
                rig.controller->setParamNormalized(kParamFold, kEdit);
                notes.hold.store(false);
                buffer.join();
            } else {
                rig.controller->setParamNormalized(kParamFold, kEdit);
                rig.process(left, right);
            }
            EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), kEdit);
            EXPECT_EQ(foldOf(reader, rig.saveState()), kEdit);

            rig.changes.add(kParamFold, 0, kEdit);  // the host's copy of the edit comes with the next buffer
            for (int next = 0; next < 3; ++next) rig.process(left, right);
            EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), kEdit);
            EXPECT_EQ(foldOf(reader, rig.saveState()), kEdit);
        }
    }
}

// The values that the instrument reports, which the host takes while the buffer is being rendered. This host holds a
// buffer there until it is let go.
struct HeldReports final : Lent<Vst::IParameterChanges> {
    ValueQueue queue;
    std::atomic<bool> hold{false}, holding{false};

    int32 PLUGIN_API getParameterCount() override { return 0; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32) override { return nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32& index) override {
        holding.store(true);
        while (hold.load()) std::this_thread::yield();
        holding.store(false);
        index = 0;
        return &queue;
    }
};

// An offline host renders buffer after buffer with no pause between them. A load waits for the one under way, not for
// a moment when none is: here the next one is held until the load has returned.
TEST(ThreadsVst3State, ALoadWaitsOnlyForTheBufferUnderWay) {
    Vst3Rig rig;
    rig.activate(48000, 128);
    const std::string state = rig.saveState();
    const Vst::ParamID cutoffController = rig.controllerId(0, 74);
    HeldReports reports;
    const auto play = [&](double controller) {
        rig.changes.add(cutoffController, 0, controller);  // which the instrument reports as its own change
        playWith(rig, nullptr, reports);
    };
    play(0.25);

    std::atomic<bool> loaded{false};
    reports.hold.store(true);
    std::thread buffers([&] {
        play(0.5);                           // under way when the load begins
        reports.hold.store(!loaded.load());  // the next begins at once, and stays until the load is done
        play(0.75);
    });
    while (!reports.holding.load()) std::this_thread::yield();
    std::thread loader([&] {
        EXPECT_TRUE(rig.loadState(state));
        loaded.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the load waits for the first buffer
    reports.hold.store(false);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!loaded.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    EXPECT_TRUE(loaded.load()) << "the load waited for a buffer that began after it";
    reports.hold.store(false);
    buffers.join();
    loader.join();
}

}  // namespace
}  // namespace virela::test

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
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
// instrument's value again two buffers after an edit, which a busy host may not have passed on by then; a save holds
// at least what it showed.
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

}  // namespace
}  // namespace virela::test

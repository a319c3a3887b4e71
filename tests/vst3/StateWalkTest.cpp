#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "tests/support/Rig.h"
#include "tests/vst3host/Vst3Rig.h"

// A host that plays on an audio thread of its own, edits and idles on the main thread, and saves and loads on the main
// thread, on the audio thread between buffers and on threads of its own, in an order drawn from a seed. Every save
// must hold exactly the edits made before it, as a fresh instance given them would, whatever runs meanwhile.
namespace virela::test {
namespace {

using Clock = std::chrono::steady_clock;
using Values = std::map<Vst::ParamID, double>;

constexpr int32 kFrames = 128;
constexpr double kSameValue = 1e-9;  // a value's round trip through its plain units
// Edited before the calls of a step; the walk knows what each save must hold of them.
constexpr Vst::ParamID kKnown[] = {kParamFold, kParamFMIndex, kParamCutoffA, kParamResonanceA, kParamFeedback};
// Edited on the main thread while a save or a load is under way on another.
constexpr Vst::ParamID kMeanwhile[] = {kParamCutoffB, kParamResonanceB, kParamFoldBias};

// Plays buffers for as long as it lives, and passes on what the host queued for them. It can stop sending buffers,
// as hosts do without a word, and do a job between two buffers.
class AudioThread {
public:
    explicit AudioThread(Vst3Rig& rig) : rig_(rig), thread_([this] { play(); }) {}
    ~AudioThread() {
        done_.store(true);
        thread_.join();
    }

    // Tells the controller of an edit and queues it for the next buffer, as one step that no buffer begins within.
    void edit(Vst::IEditController& controller, Vst::ParamID id, double value) {
        const std::lock_guard lock(mutex_);
        controller.setParamNormalized(id, value);
        queued_.emplace_back(id, value);
    }
    // Returns once no buffer is under way, and until `resume` none begins.
    void pause() {
        paused_.store(true);
        while (!idle_.load()) std::this_thread::yield();
    }
    void resume() { paused_.store(false); }
    void setRealTime(bool realTime) { realTime_.store(realTime); }
    void runBetweenBuffers(std::function<void()> job) {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> finished = task.get_future();
        {
            const std::lock_guard lock(mutex_);
            job_ = std::move(task);
        }
        finished.get();
    }
    // A buffer that went silent between two that sounded: a dropout.
    int dropouts() const { return dropouts_.load(); }
    int buffers() const { return buffers_.load(); }
    const char* firstDropout() const { return firstDropout_.load(); }
    std::atomic<const char*> step{""};  // which the host is taking

private:
    void play() {
        std::vector<float> left(kFrames), right(kFrames);
        bool lastSilent = false, silentBefore = false, restarted = false;
        for (int buffer = 0; !done_.load(); ++buffer) {
            if (paused_.load()) {
                idle_.store(true);
                while (paused_.load() && !done_.load()) std::this_thread::yield();
                idle_.store(false);
                restarted = true;
                continue;
            }
            std::packaged_task<void()> job;
            {
                const std::lock_guard lock(mutex_);
                for (const auto& [id, value] : queued_) rig_.changes.add(id, 0, value);
                queued_.clear();
                job = std::move(job_);
            }
            if (job.valid()) job();
            // A new note now and then, overlapping the last one, so that something always sounds.
            if (buffer % 64 == 0) {
                const auto key = static_cast<int16>(buffer / 64 % 2 == 0 ? 57 : 60);
                rig_.events.events.push_back({.type = Vst::Event::kNoteOnEvent, .noteOn = {0, key, 0.0f, 0.8f, 0, -1}});
                rig_.events.events.push_back(
                    {.type = Vst::Event::kNoteOffEvent, .noteOff = {0, static_cast<int16>(117 - key), 0.8f, -1}});
            }
            rig_.process(left, right);
            // The first buffer after a stop may find the main thread flushing an edit, and then is silent.
            const bool silent = !std::exchange(restarted, false) &&
                                std::ranges::all_of(left, [](float sample) { return sample == 0.0f; });
            if (!silentBefore && lastSilent && !silent && buffer > 3 && dropouts_.fetch_add(1) == 0)
                firstDropout_.store(step.load());
            silentBefore = lastSilent;
            lastSilent = silent;
            buffers_.fetch_add(1);
            if (realTime_.load()) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        idle_.store(true);
    }

    Vst3Rig& rig_;
    std::mutex mutex_;
    std::vector<std::pair<Vst::ParamID, double>> queued_;
    std::packaged_task<void()> job_;
    std::atomic<bool> done_{false}, paused_{false}, idle_{false}, realTime_{true};
    std::atomic<int> dropouts_{0}, buffers_{0};
    std::atomic<const char*> firstDropout_{""};
    std::thread thread_;
};

class ThreadedHost {
public:
    explicit ThreadedHost(std::uint32_t seed) : random_(seed) {
        rig_.activate(48000, kFrames);
        for (const Vst::ParamID id : kKnown) known_[id] = rig_.controller->getParamNormalized(id);
        audio_.emplace(rig_);
    }
    ~ThreadedHost() { audio_.reset(); }

    void run(int steps) {
        const std::pair<const char*, std::function<void()>> kinds[] = {
            {"edit", [this] { edit(); }},
            {"edit", [this] { edit(); }},
            {"idle", [this] { rig_.host.loop->turn(); }},
            {"save on the main thread", [this] { expectHolds(rig_.saveState(), known_, "main thread"); }},
            {"save on another thread", [this] { saveElsewhere(); }},
            {"save on the audio thread", [this] { saveOnAudioThread(); }},
            {"two saves at once", [this] { twoSaves(); }},
            {"load on another thread", [this] { loadElsewhere(); }},
            {"load while a save waits", [this] { loadDuringSave(); }},
            {"stop processing while a save waits", [this] { stopDuringSave(); }},
            {"deactivate, save, activate", [this] { deactivateAndSave(); }},
            {"switch pacing", [this] { audio_->setRealTime(std::bernoulli_distribution(0.5)(random_)); }},
        };
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            const auto& [name, take] =
                kinds[std::uniform_int_distribution<std::size_t>(0, std::size(kinds) - 1)(random_)];
            taken_ += std::string(name) + "; ";
            audio_->step.store(name);
            take();
        }
        EXPECT_EQ(audio_->dropouts(), 0) << "in " << audio_->buffers()
                                         << " buffers, the first during: " << audio_->firstDropout();
    }

private:
    double pick() { return std::uniform_real_distribution(0.0, 1.0)(random_); }

    void edit() {
        const Vst::ParamID id = kKnown[std::uniform_int_distribution<std::size_t>(0, std::size(kKnown) - 1)(random_)];
        const double value = pick();
        audio_->edit(*rig_.controller, id, value);
        known_[id] = value;
    }

    // The main thread edits other values and idles until `work` is done on another thread, or waits for it.
    template <typename Work>
    void whileMainThreadWorks(Work&& work) {
        const bool blocked = std::bernoulli_distribution(0.25)(random_);
        std::atomic<bool> finished{false};
        std::thread other([&] {
            work();
            finished.store(true);
        });
        for (std::uint32_t turn = 0; !blocked && !finished.load(); ++turn) {
            const Vst::ParamID id = kMeanwhile[turn % std::size(kMeanwhile)];
            const double value = (turn % 97) / 97.0;
            audio_->edit(*rig_.controller, id, value);
            if (turn % 3 == 0) rig_.host.loop->turn();
            std::this_thread::yield();
        }
        other.join();
    }

    void keep(const std::string& state) {
        saved_.emplace_back(state, known_);
        if (saved_.size() > 4) saved_.erase(saved_.begin());
    }

    void saveElsewhere() {
        std::string state;
        whileMainThreadWorks([&] { state = rig_.saveState(); });
        expectHolds(state, known_, "another thread");
        keep(state);
    }

    void saveOnAudioThread() {
        std::string state;
        audio_->runBetweenBuffers([&] { state = rig_.saveState(); });
        expectHolds(state, known_, "audio thread");
    }

    void twoSaves() {
        std::string first, second;
        whileMainThreadWorks([&] {
            std::thread other([&] { second = rig_.saveState(); });
            first = rig_.saveState();
            other.join();
        });
        expectHolds(first, known_, "the first of two");
        expectHolds(second, known_, "the second of two");
    }

    void loadElsewhere() {
        if (saved_.empty()) return;
        const auto& [state, values] = saved_[std::uniform_int_distribution<std::size_t>(0, saved_.size() - 1)(random_)];
        bool loaded = false;
        whileMainThreadWorks([&] { loaded = rig_.loadState(state); });
        EXPECT_TRUE(loaded);
        known_ = values;
    }

    // The save holds the state before the load or the one after it, and nothing else.
    void loadDuringSave() {
        if (saved_.empty()) return;
        const auto [state, values] = saved_[std::uniform_int_distribution<std::size_t>(0, saved_.size() - 1)(random_)];
        std::string during;
        whileMainThreadWorks([&] {
            std::thread saver([&] { during = rig_.saveState(); });
            EXPECT_TRUE(rig_.loadState(state));
            saver.join();
        });
        if (!holds(during, known_)) expectHolds(during, values, "a save during a load");
        known_ = values;
    }

    void stopDuringSave() {
        audio_->pause();
        std::string state;
        std::thread saver([&] { state = rig_.saveState(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(rig_.processor->setProcessing(false), kResultOk);
        saver.join();
        audio_->resume();  // the next buffer starts processing again
        expectHolds(state, known_, "a save during a stop");
    }

    void deactivateAndSave() {
        audio_->pause();
        EXPECT_EQ(rig_.processor->setProcessing(false), kResultOk);
        EXPECT_EQ(rig_.component->setActive(false), kResultOk);
        edit();  // the instrument takes it at once
        std::string state;
        whileMainThreadWorks([&] { state = rig_.saveState(); });
        EXPECT_EQ(rig_.component->setActive(true), kResultOk);
        EXPECT_EQ(rig_.processor->setProcessing(true), kResultOk);
        audio_->resume();
        expectHolds(state, known_, "inactive");
    }

    bool holds(const std::string& state, const Values& values) {
        EXPECT_TRUE(reader_.loadState(state));
        return std::ranges::all_of(values, [&](const auto& entry) {
            return std::abs(reader_.controller->getParamNormalized(entry.first) - entry.second) <= kSameValue;
        });
    }

    void expectHolds(const std::string& state, const Values& values, const char* where) {
        EXPECT_TRUE(reader_.loadState(state));
        for (const auto& [id, value] : values) {
            const double saved = reader_.controller->getParamNormalized(id);
            if (std::abs(saved - value) <= kSameValue) continue;
            ADD_FAILURE() << "a save on the " << where << " holds " << saved << " for parameter " << id << ", not "
                          << value << ", after " << taken_;
            return;
        }
    }

    std::mt19937 random_;
    Vst3Rig rig_, reader_;
    std::optional<AudioThread> audio_;
    Values known_;
    std::vector<std::pair<std::string, Values>> saved_;
    std::string taken_;
};

TEST(ThreadsVst3State, EverySaveHoldsTheEditsMadeBeforeItWhateverThreadsSaveLoadAndPlay) {
    for (std::uint32_t seed = 1; seed <= 4 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ThreadedHost host(seed);
        host.run(100);
    }
}

}  // namespace
}  // namespace virela::test

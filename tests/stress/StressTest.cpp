// VIRELA_STRESS_SECONDS sets how much audio each test plays, and VIRELA_STRESS_SEED what happens in it. The seed fixes
// what each thread does, but not quite how the two interleave.

#include <atomic>
#include <cstdlib>
#include <thread>

#include "base/NumberText.h"
#include "plugin/Factory.h"
#include "tests/stress/CallCounts.h"
#include "tests/stress/Meddler.h"
#include "tests/stress/Performer.h"
#include "tests/support/Rig.h"

namespace virela::test {
namespace {

using namespace hosting;

constexpr std::uint32_t kMaxFrames = 8192;
constexpr double kSampleRates[] = {48000, 8000, 384000, 44100, 11025.5, 192000, 22050, 96000};
constexpr float kAudible = 1e-3f;

std::int64_t setting(const char* name, std::int64_t otherwise) {
    const char* text = std::getenv(name);
    return parseInteger(text ? text : "").value_or(otherwise);
}

// Keeps two threads in the same round. It orders no memory, which would hide races from the thread sanitizer.
class Pace {
public:
    void meet(int round) {
        arrivals_.fetch_add(1, std::memory_order_relaxed);
        while (arrivals_.load(std::memory_order_relaxed) < 2 * (round + 1))
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }

private:
    std::atomic<int> arrivals_{0};
};

class HostileHost {
public:
    HostileHost(const clap_plugin_entry_t& entry, HeadlessScreen* screen)
        : plugin_(entry), meddler_(seed_ * 3 + 2, plugin_, screen) {}

    void run() {
        const auto wanted = static_cast<double>(setting("VIRELA_STRESS_SECONDS", 5));
        for (std::size_t scene = 0; scene < std::size(kSampleRates) || seconds_ < wanted; ++scene) {
            sampleRate_ = kSampleRates[scene % std::size(kSampleRates)];
            SCOPED_TRACE(testing::Message() << "seed " << seed_ << ", scene " << scene << ", " << sampleRate_ << " Hz");
            plugin_.activate(sampleRate_, kMaxFrames);
            storm();
            // Some scenes are cut off while they sound.
            if (!chance_.oneIn(4)) expectSilenceAfterLettingGo();
            EXPECT_EQ(plugin_.services().takeLog(), std::vector<std::string>{});
            if (testing::Test::HasFailure()) return;
        }
        EXPECT_GT(audibleSeconds_, seconds_ / 4);
    }

private:
    void storm() {
        std::vector<std::uint32_t> sizes(20 + chance_.below(60));
        for (std::uint32_t& size : sizes) size = std::lround(std::pow(kMaxFrames + 1, chance_.knob())) - 1;
        Pace pace;
        const std::jthread audioThread([&] {
            for (int round = 0; round < std::ssize(sizes); ++round) {
                pace.meet(round);
                playBuffer(sizes[round]);
            }
        });
        for (int round = 0; round < std::ssize(sizes); ++round) {
            pace.meet(round);
            meddler_.meddle(sizes[round] / sampleRate_);
        }
    }

    void playBuffer(std::uint32_t frames) {
        const double seconds = frames / sampleRate_;
        performer_.queueEvents(plugin_.input(), frames);
        if (chance_.oneIn(10)) interrupt();
        if (process(frames, performer_.nextTransport(seconds)) > kAudible) audibleSeconds_ += seconds;
        seconds_ += seconds;
    }

    void interrupt() {
        const clap_plugin_t* plugin = plugin_.get();
        const HostServices::AudioThreadScope audioThread;
        const int kind = chance_.below(4);
        expectRealTime([&] {
            if (kind == 0) return plugin->reset(plugin);
            if (kind == 1) plugin->stop_processing(plugin);
            plugin_.flush();
            if (kind == 1) plugin->start_processing(plugin);
        });
    }

    // Gives the peak. The buffers have their exact size, and start as NaN, so that a frame too many or too few shows.
    float process(std::uint32_t frames, const clap_event_transport_t* transport) {
        std::vector<float> left(frames, NAN), right(frames, NAN);
        expectRealTime([&] { plugin_.process(left, right, transport); });
        float peak = 0.0f;
        for (const auto& channel : {std::span(left), std::span(right)})
            for (const float sample : channel) peak = std::max(peak, std::isnan(sample) ? INFINITY : std::abs(sample));
        EXPECT_LE(peak, 1.0f);
        return peak;
    }

    void expectRealTime(auto work) {
        const CallCounts calls = callsDuring(work);
        EXPECT_EQ(calls.heap, 0);
        EXPECT_EQ(calls.locks, 0);
    }

    // The tails are shortened only to save time. A voice whose gate stayed open would sound on regardless.
    void expectSilenceAfterLettingGo() {
        constexpr double kLongestTailSeconds = 120.0;
        constexpr double kSilentSeconds = 0.05;
        const clap_event_transport_t transport = transportAt(0.0, 999.0, false);
        const auto frames = static_cast<std::uint32_t>(std::min<double>(kSilentSeconds * sampleRate_, kMaxFrames));
        performer_.letGo(plugin_.input());
        for (double seconds = 0.0; seconds < kLongestTailSeconds; seconds += frames / sampleRate_) {
            for (const ParamId id : {kParamCrossfader, kParamRelease, kParamMix})
                plugin_.input().push(paramEvent(id, 0.0));
            if (process(frames, &transport) < kAudible) return;
            plugin_.idle();
        }
        ADD_FAILURE() << "A note hangs.";
    }

    const std::uint32_t seed_ = static_cast<std::uint32_t>(setting("VIRELA_STRESS_SEED", 1));
    Chance chance_{seed_ * 3};
    HostedPlugin plugin_;
    Performer performer_{seed_ * 3 + 1};
    Meddler meddler_;
    double sampleRate_ = 0.0;
    double seconds_ = 0.0;
    double audibleSeconds_ = 0.0;
};

TEST(ThreadsStress, TheBuiltModuleOutlastsAHostileHost) { HostileHost(builtEntry(), nullptr).run(); }

// Only the plug-in that is linked into this program can have its editor on a headless screen.
TEST(ThreadsStress, ThePluginOutlastsAHostileHostAndPage) {
    HeadlessScreen screen;
    HostileHost(kPluginEntry, &screen).run();
}

}  // namespace
}  // namespace virela::test

// Measures the built module as a host drives it. scripts/bench is the way in.

#include <sndfile.hh>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <numeric>

#include "platform/Paths.h"
#include "tools/bench/Scenes.h"
#include "tools/hosting/HostedPlugin.h"
#include "tools/hosting/Module.h"

namespace virela::bench {
namespace {

using hosting::HostedPlugin;
using hosting::Module;

// 48000 / 256 is 187.5, cut to 187, so the timed buffers come to 3740 and the counted ones to 374.
constexpr int kBuffersPerSecond = static_cast<int>(kSampleRate / kBufferFrames);
constexpr int kTimedBuffers = 20 * kBuffersPerSecond;
constexpr int kCountedBuffers = 2 * kBuffersPerSecond;

template <typename Work>
double millisecondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy and rounds the position down: of 3740 values, a share of 0.999 gives index
// 3735, which leaves four slower ones above it. There must be at least one value.
double quantile(std::vector<double> values, double share) {
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// One new instance playing one scene from frame 0. It keeps a reference to the scene, which must
// outlive it.
class Performance {
public:
    Performance(const Module& module, const Scene& scene, const std::string& folder)
        : scene_(scene), plugin_(module.entry()) {
        // The scene is laid over the instance's own saved state and loaded before activation, so
        // the first buffer already plays it.
        if (!plugin_.loadState(scene.stateFrom(plugin_.saveState(), platform::joinPath(folder, "sample.wav"))))
            throw std::runtime_error("the scene's state was refused");
        plugin_.activate(kSampleRate, kBufferFrames);
    }

    // Gives the time that the buffer took, in milliseconds.
    double playBuffer() {
        // At 120 beats a minute two beats pass each second, so frame 24000 lies at position 1.0.
        const auto transport = hosting::transportAt(2.0 * static_cast<double>(frame_) / kSampleRate, 120.0, true);
        scene_.addEvents(frame_, plugin_.input());
        frame_ += kBufferFrames;
        // Events and transport are made ready beforehand, so that the time covers the plug-in's
        // processing and not the bench's own work.
        return millisecondsOf([&] { plugin_.process(left_, right_, &transport); });
    }

    // Plays about a second whose times are thrown away, which keeps the start of the notes and
    // first-use costs out of the figures.
    void settle() {
        for (int i = 0; i < kBuffersPerSecond; ++i) playBuffer();
    }

    // Callgrind is told to count inside the function of this name alone.
    [[gnu::noipa]] void playCounted() {
        for (int i = 0; i < kCountedBuffers; ++i) playBuffer();
    }

    void record(const std::string& path) {
        SndfileHandle file(path, SFM_WRITE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, static_cast<int>(kSampleRate));
        for (int buffer = 0; buffer < 3 * kBuffersPerSecond; ++buffer) {
            playBuffer();
            for (std::uint32_t i = 0; i < kBufferFrames; ++i) file.writef(std::array{left_[i], right_[i]}.data(), 1);
        }
    }

private:
    const Scene& scene_;
    HostedPlugin plugin_;
    std::int64_t frame_ = 0;
    std::array<float, kBufferFrames> left_{}, right_{};
};

// In many short takes, so that a scene which dies away is measured while it sounds.
void timeScene(const Module& module, const Scene& scene, const std::string& folder) {
    std::vector<double> times;
    // Each take adds 374 times, so ten new instances fill the 3740.
    while (std::ssize(times) < kTimedBuffers) {
        Performance performance(module, scene, folder);
        performance.settle();
        for (int i = 0; i < kCountedBuffers; ++i) times.push_back(performance.playBuffer());
    }
    // The length of the audio that was played: 3740 buffers last about 19947 ms, so 200 ms of work
    // in all prints as about 1 %.
    const double audioMilliseconds = 1000.0 * static_cast<double>(times.size()) * kBufferFrames / kSampleRate;
    std::printf("%8.2f %% %10.3f ms", 100.0 * std::reduce(times.begin(), times.end()) / audioMilliseconds,
                quantile(times, 0.999));
}

double residentMebibytes() {
    double totalPages = 0.0, residentPages = 0.0;
    std::ifstream("/proc/self/statm") >> totalPages >> residentPages;
    // statm counts in pages, taken here as 4096 bytes each.
    return residentPages * 4096.0 / (1 << 20);
}

void measureInstances(const Module& module) {
    constexpr int kRepeats = 20;
    // Every instance stays alive to the end, so that the growth in memory can be divided by their
    // number.
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    const auto add = [&] {
        plugins.emplace_back(std::make_unique<HostedPlugin>(module.entry()))->activate(kSampleRate, kBufferFrames);
    };
    // The first instance comes before the memory reading, so that what it alone sets up is not
    // charged to the further ones.
    add();

    const double residentBefore = residentMebibytes();
    std::vector<double> creating, saving, loading;
    for (int i = 0; i < kRepeats; ++i) {
        std::string state;
        creating.push_back(millisecondsOf(add));
        saving.push_back(millisecondsOf([&] { state = plugins.front()->saveState(); }));
        // Loads into the instance just added the state that the first one saved.
        loading.push_back(millisecondsOf([&] { plugins.back()->loadState(state); }));
    }
    std::printf("A further instance: %.2f ms to create and activate, %.2f MiB\n", quantile(creating, 0.5),
                (residentMebibytes() - residentBefore) / kRepeats);
    std::printf("Its state: %.2f ms to save, %.2f ms to load\n", quantile(saving, 0.5), quantile(loading, 0.5));
}

int run(std::string_view command, std::string_view sceneName, const std::string& folder) {
    const Module module(hosting::builtModulePath());
    // Written before any scene starts, since a scene's state may name this file.
    writeSample(platform::joinPath(folder, "sample.wav"));
    if (command == "instances") measureInstances(module);
    for (const Scene& scene : scenes()) {
        if (command == "list") std::printf("%s %d\n", scene.name.data(), scene.targetInstructions);
        // The list and instances commands need no scene name: it is then empty and matches none,
        // so the loop ends without playing.
        if (scene.name != sceneName) continue;
        if (command == "time") return timeScene(module, scene, folder), 0;

        Performance performance(module, scene, folder);
        if (command == "record")
            return performance.record(platform::joinPath(folder, std::string(scene.name) + ".wav")), 0;
        // Reached by the count command. Settling happens outside playCounted(), so its
        // instructions stay out of the count.
        performance.settle();
        performance.playCounted();
        // The frames played while counting, 374 * 256 = 95744, by which a total can be divided to
        // compare it with the per-frame target.
        std::printf("%u\n", kCountedBuffers * kBufferFrames);
    }
    return 0;
}

}  // namespace
}  // namespace virela::bench

int main(int argc, char** argv) {
    if (argc == 3 || argc == 4) return virela::bench::run(argv[2], argc == 4 ? argv[3] : "", argv[1]);
    std::fputs("usage: virela-bench FOLDER list | instances | time SCENE | count SCENE | record SCENE\n", stderr);
    return 2;
}

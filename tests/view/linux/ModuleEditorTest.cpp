/*
 * Hosts the built module with a held note and checks that its editor opens, resizes, recovers and
 * closes while the sound goes on. PlayingInstance owns the plugin, the editor's window and the
 * audio thread; the tests must keep calling its step, which handles the window's events and the
 * plugin's idle work. The audio thread counts sounding and silent buffers, and the destructor
 * judges the counts, so every test that makes an instance also checks its sound.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/view/linux/TestWindow.h"
#include "tools/hosting/Module.h"
#include "tools/hosting/linux/EditorWindow.h"

namespace virela::test {
namespace {

using namespace std::chrono_literals;
using platform::PixelSize;

// The built module in the development host's window, holding a note on an audio thread of its own.
class PlayingInstance {
public:
    explicit PlayingInstance(const hosting::Module& module) : plugin(module.entry()) {
        plugin.activate(48000, kFrames);
        // The note is queued before the audio thread starts, so even the first buffer is expected
        // to sound.
        plugin.input().push(hosting::noteOnEvent(60, 1.0));
        audio_ = std::jthread([this](const std::stop_token& stop) {
            // 480 frames at 48000 Hz last 10 ms, so the pause keeps the rendering near real time.
            for (; !stop.stop_requested(); std::this_thread::sleep_for(10ms)) renderBuffer();
        });
    }

    ~PlayingInstance() {
        // The window closes while the audio thread still runs, so the closing itself is covered by
        // the checks below.
        window.reset();
        EXPECT_EQ(plugin.services().timerCount(), 0u);
        EXPECT_EQ(plugin.services().takeLog(), std::vector<std::string>{});
        EXPECT_GT(soundingBuffers, 0);
        EXPECT_EQ(silentBuffers, 0);
    }

    void step() {
        if (window) window->handleEvents();
        plugin.idle();
    }

    hosting::HostedPlugin plugin;
    std::optional<hosting::EditorWindow> window;
    // Written by the audio thread while the test's thread reads them, hence atomic.
    std::atomic<int> soundingBuffers{0};
    std::atomic<int> silentBuffers{0};

private:
    static constexpr std::uint32_t kFrames = 480;

    void renderBuffer() {
        std::array<float, kFrames> left;
        std::array<float, kFrames> right;
        plugin.process(left, right);
        // The highest sample of the left channel decides, and a single silent buffer fails the
        // test.
        ++(std::ranges::max(left) > 1e-3f ? soundingBuffers : silentBuffers);
    }

    // Declared last, so it is destroyed first: the thread is stopped and joined before the plugin
    // and the counters go.
    std::jthread audio_;
};

class ModuleEditor : public testing::Test {
protected:
    void TearDown() override {
        // The instances are local to the test bodies, so they have closed by now and no helper may
        // remain.
        EXPECT_EQ(descendantsNamed("virela-view"), std::vector<int>{});
        awaitBrowserExit();
    }

    const hosting::Module module{hosting::builtModulePath()};
};

TEST_F(ModuleEditor, ShowsResizesAndOutlivesItsHelperWhileTheSoundGoesOn) {
    PlayingInstance instance(module);
    TestWindow window(instance.window.emplace(instance.plugin).id());
    const auto await = [&](const std::function<bool()>& condition) {
        return waitUntil(condition, [&] { instance.step(); });
    };
    // An empty window has one colour, and the page has thousands.
    const auto showsPage = [&] { return window.colourCount() > 20; };
    ASSERT_TRUE(await(showsPage));

    window.resize({1050, 600});
    EXPECT_TRUE(await([&] { return window.childSize() == PixelSize{1050, 600}; }));

    const std::vector<int> helper = descendantsNamed("virela-view");
    ASSERT_EQ(helper.size(), 1u);
    const int buffersBefore = instance.soundingBuffers;
    kill(helper[0], SIGKILL);
    // Waits for the old picture to vanish as well, or the next check could take it for the new
    // page.
    ASSERT_TRUE(await([&] { return descendantsNamed("virela-view") != helper && !showsPage(); }));
    EXPECT_TRUE(await(showsPage));
    // The new helper must take up the size set before the kill, not the one the editor opened
    // with.
    EXPECT_EQ(window.childSize(), (PixelSize{1050, 600}));
    EXPECT_GT(instance.soundingBuffers, buffersBefore);
}

TEST_F(ModuleEditor, APageThatDiesEachTimeItStartsEndsInTheNotice) {
    // Declared before the instance, so it outlives it and no page can start unharmed.
    const std::jthread killer = killEachPageProcess();
    // Read before the instance exists, so that the measured time includes all the pauses, which
    // add up to 15.5 s.
    const auto start = std::chrono::steady_clock::now();
    PlayingInstance instance(module);
    TestWindow window(instance.window.emplace(instance.plugin).id());
    // The empty window is black, and the notice writes on it.
    ASSERT_TRUE(waitUntil([&] { return window.colourCount() > 2; }, [&] { instance.step(); }));
    // After reloads at once, and then after 0.5, 1, 2, 4 and 8 s.
    EXPECT_GT(std::chrono::steady_clock::now() - start, 15500ms);
}

// Chiefly for the sanitizers: the editors close before, while and after their helpers start and their pages load.
TEST_F(ModuleEditor, TwoInstancesOpenAndCloseAtAnyMoment) {
    PlayingInstance first(module);
    PlayingInstance second(module);
    for (const auto lifetime : {0ms, 20ms, 150ms, 400ms, 900ms, 2500ms}) {
        // The second instance still has its window from the round before, so emplace closes that
        // one and opens another at once.
        for (PlayingInstance* instance : {&first, &second}) instance->window.emplace(instance->plugin);
        // At 0 ms the loop does not run at all, and the first editor closes without a single step.
        for (const auto end = std::chrono::steady_clock::now() + lifetime; std::chrono::steady_clock::now() < end;) {
            first.step();
            second.step();
            std::this_thread::sleep_for(4ms);
        }
        first.window.reset();
        // The second editor must still work right after the first has closed.
        second.step();
    }
}

}  // namespace
}  // namespace virela::test

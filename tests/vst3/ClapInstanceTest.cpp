#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vst3/ClapInstance.h"

namespace virela::test {
namespace {

using namespace std::chrono_literals;

// An instrument whose flush holds on until it is let go, as a main thread does that the system has taken away.
struct HeldInstrument {
    std::atomic<int> starts{0}, stops{0};
    std::atomic<bool> flushing{false}, letGo{false};

    static HeldInstrument& of(const clap_plugin_t* plugin) {
        return *static_cast<HeldInstrument*>(plugin->plugin_data);
    }

    clap_plugin_params_t params{
        .count = [](const clap_plugin_t*) { return 0u; },
        .get_info = [](const clap_plugin_t*, std::uint32_t, clap_param_info_t*) { return false; },
        .get_value = [](const clap_plugin_t*, clap_id, double*) { return false; },
        .value_to_text = [](const clap_plugin_t*, clap_id, double, char*, std::uint32_t) { return false; },
        .text_to_value = [](const clap_plugin_t*, clap_id, const char*, double*) { return false; },
        .flush =
            [](const clap_plugin_t* plugin, const clap_input_events_t*, const clap_output_events_t*) {
                HeldInstrument& self = of(plugin);
                self.flushing = true;
                while (!self.letGo) std::this_thread::yield();
                self.flushing = false;
            },
    };
    clap_plugin_descriptor_t descriptor{.clap_version = kClapVersion, .id = "held"};
    clap_plugin_t plugin{
        .desc = &descriptor,
        .plugin_data = this,
        .init = [](const clap_plugin_t*) { return true; },
        .destroy = [](const clap_plugin_t*) {},
        .activate = [](const clap_plugin_t*, double, std::uint32_t, std::uint32_t) { return true; },
        .deactivate = [](const clap_plugin_t*) {},
        .start_processing = [](const clap_plugin_t* plugin) { return ++of(plugin).starts > 0; },
        .stop_processing = [](const clap_plugin_t* plugin) { ++of(plugin).stops; },
        .reset = [](const clap_plugin_t*) {},
        .process = [](const clap_plugin_t*, const clap_process_t*) -> clap_process_status {
            return CLAP_PROCESS_CONTINUE;
        },
        .get_extension = [](const clap_plugin_t* plugin, const char* id) -> const void* {
            return std::string_view(id) == CLAP_EXT_PARAMS ? &of(plugin).params : nullptr;
        },
        .on_main_thread = [](const clap_plugin_t*) {},
    };
    clap_plugin_factory_t factory{
        .get_plugin_count = [](const clap_plugin_factory_t*) { return 1u; },
        .get_plugin_descriptor = [](const clap_plugin_factory_t*, std::uint32_t) { return instance->plugin.desc; },
        .create_plugin = [](const clap_plugin_factory_t*, const clap_host_t*, const char*) -> const clap_plugin_t* {
            return &instance->plugin;
        },
    };
    static inline HeldInstrument* instance = nullptr;

    HeldInstrument() { instance = this; }
};

const clap_input_events_t kNoInput{
    nullptr, [](const clap_input_events_t*) { return 0u; },
    [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* { return nullptr; }};
const clap_output_events_t kNoOutput{nullptr,
                                     [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};

// A host may end processing on the thread that processes, while a save on the main thread flushes the instrument.
TEST(ThreadsClapInstance, AStopOnTheAudioThreadNeverWaitsForAFlushOfTheMainThread) {
    HeldInstrument held;
    vst3::ClapInstance clap(held.factory);
    ASSERT_TRUE(clap.activate(48000, 128));
    ASSERT_TRUE(clap.beginRendering());
    clap.endRendering();

    std::thread save([&] { EXPECT_TRUE(clap.flushBetweenBuffers(kNoInput, kNoOutput)); });
    while (!held.flushing) std::this_thread::yield();
    std::atomic<bool> stopped{false};
    std::thread audio([&] {
        clap.stopProcessing();
        stopped = true;
    });
    // Only a stop that waits for the flush keeps it from coming back; a generous while, then the flush ends anyway.
    for (const auto giveUp = std::chrono::steady_clock::now() + 10s;
         !stopped && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(stopped) << "the stop waited for the flush";
    EXPECT_EQ(held.stops, 0);
    held.letGo = true;
    save.join();
    audio.join();

    // The flush made the stop as it ended, so the next buffer starts processing again.
    EXPECT_EQ(held.stops, 1);
    EXPECT_TRUE(clap.beginRendering());
    clap.endRendering();
    EXPECT_EQ(held.starts, 2);
    clap.deactivate();
    EXPECT_EQ(held.stops, 2);
}

// The host starts processing while the main thread's flush holds the stopped instrument. The start must still put off
// the flushes that follow until the first buffer, or that buffer may meet one.
TEST(ThreadsClapInstance, AStartDuringAFlushPutsOffTheFlushesAfterIt) {
    HeldInstrument held;
    vst3::ClapInstance clap(held.factory);
    ASSERT_TRUE(clap.activate(48000, 128));
    std::this_thread::sleep_for(vst3::ClapInstance::kFlushesPutOffFor);  // a buffer may come at once after activation
    std::thread flush([&] { EXPECT_TRUE(clap.flushIfStopped(kNoInput, kNoOutput)); });
    while (!held.flushing) std::this_thread::yield();
    clap.announceProcessing();  // the host's start, on its audio thread
    held.letGo = true;
    flush.join();
    EXPECT_TRUE(clap.putsOffFlushes()) << "the start was lost";
    EXPECT_FALSE(clap.flushIfStopped(kNoInput, kNoOutput)) << "a flush went ahead before the first buffer";
    clap.deactivate();
}

}  // namespace
}  // namespace virela::test

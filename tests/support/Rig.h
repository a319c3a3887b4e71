#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/Parameters.h"
#include "tools/hosting/HostedPlugin.h"
#include "tools/hosting/Module.h"

namespace virela::test {

inline const clap_plugin_entry_t& builtEntry() {
    static const hosting::Module module(hosting::builtModulePath());
    return module.entry();
}

// An instance of the built module. Whatever it logs, and no test took, fails the test.
struct Rig : hosting::HostedPlugin {
    static constexpr double kSampleRate = 48000.0;

    explicit Rig(bool hostOffersTimers = true) : HostedPlugin(builtEntry(), hostOffersTimers) {}
    ~Rig() { EXPECT_EQ(services().takeLog(), std::vector<std::string>{}); }

    void set(int index, double plain) {
        input().push(hosting::paramEvent(static_cast<clap_id>(index), paramToNormalized(index, plain)));
        flush();
    }

    // Activates, and renders the left channel in buffers of one size. The events' frames count from the start.
    std::vector<float> play(const std::vector<hosting::Event>& events, std::uint32_t frames,
                            std::uint32_t bufferFrames = 256, double sampleRate = kSampleRate) {
        activate(sampleRate, bufferFrames);
        std::vector<float> left(frames), right(frames);
        for (std::uint32_t start = 0; start < frames; start += bufferFrames) {
            const std::uint32_t count = std::min(bufferFrames, frames - start);
            for (const hosting::Event& event : events)
                if (event.header.time >= start && event.header.time < start + count)
                    input().push(hosting::atFrame(event.header.time - start, event));
            process(std::span(left).subspan(start, count), std::span(right).subspan(start, count));
        }
        return left;
    }
};

}  // namespace virela::test

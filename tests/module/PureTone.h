#pragma once

#include <string>
#include <vector>

#include "tests/support/Rig.h"
#include "tests/support/SavedData.h"
#include "tests/support/Signal.h"

namespace virela::test {

// The module with a project whose notes are steady, dry and nearly sines, so that they can be measured apart.
struct PureTone : Rig {
    static constexpr std::uint32_t kFrames = 28'800;

    explicit PureTone(const Values& changes = {}, const std::string& json = "{}") { load(changes, json); }

    void load(Values values, const std::string& json) {
        constexpr int kBlobVersion = 3;  // the first with the state JSON, and the last that ends with it
        values.insert({{kParamFMIndex, 0}, {kParamFold, 1}, {kParamSustain, 1}, {kParamMix, 0}, {kParamNoise, 0}});
        EXPECT_TRUE(loadState(blobHead(kBlobVersion, kParamCount, {}, json)));
        for (const auto& [index, value] : values) set(index, value);
    }

    // What sounds once the events have settled.
    Spectrum listen(const std::vector<hosting::Event>& events) {
        return {Samples(play(events, kFrames)).last(16384), kSampleRate};
    }

    double pitchOf(int key, int channel = 0) { return listen({hosting::noteOnEvent(key, 0.8, channel)}).peakHz(); }
};

}  // namespace virela::test

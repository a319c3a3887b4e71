#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hosting/Events.h"

namespace virela::bench {

inline constexpr double kSampleRate = 48000.0;
inline constexpr std::uint32_t kBufferFrames = 256;

// The default patch with some values changed, and what is played on it.
struct Scene {
    enum class Playing { Nothing, Chord, Released, Storm };
    struct Setting {
        int param;
        double plain;
    };

    std::string_view name;
    int targetInstructions;  // per frame, at most
    Playing playing;
    std::vector<Setting> settings;

    // The scene's sound as a saved state, made from that of a new instance.
    std::string stateFrom(std::string_view defaultState, const std::string& samplePath) const;

    // The events of the buffer that starts at this frame.
    void addEvents(std::int64_t frame, hosting::EventList& events) const;
};

std::vector<Scene> scenes();

// Writes the sample that the Granular scene plays.
void writeSample(const std::string& path);

}  // namespace virela::bench

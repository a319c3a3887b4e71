#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

class RtAudio;

namespace virela::host {

// Calls a function on an audio thread for as long as it exists, and plays the result through the default sound card.
// Without a sound card the calls come from a clock.
class AudioOutput {
public:
    static constexpr unsigned kMaxFrames = 256;
    using Render = std::function<void(std::span<float> left, std::span<float> right)>;

    AudioOutput(unsigned sampleRate, Render render);
    ~AudioOutput();

    // Empty on the clock.
    const std::string& deviceName() const { return deviceName_; }

private:
    bool startSoundCard(unsigned sampleRate);
    void fill(float* channels, unsigned frames);
    void runOnClock(const std::stop_token& stop, unsigned sampleRate);

    Render render_;
    std::string deviceName_;
    std::unique_ptr<RtAudio> card_;
    std::jthread clock_;
};

}  // namespace virela::host

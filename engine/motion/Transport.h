#pragma once

#include <cstdint>
#include <optional>

namespace virela {

// What the host says about its transport at the start of a buffer.
struct HostTransport {
    bool playing = false;
    std::optional<double> tempo;  // beats per minute
    std::optional<double> beats;  // the song position
};

// Time as one engine block sees it.
struct BlockTime {
    double sampleRate = 44100.0;
    double tempo = 120.0;
    bool playing = false;
    bool started = false;  // with this block
    bool stopped = false;
    double songBeats = 0.0;
    std::int64_t songFrames = 0;
    std::int64_t sampleClock = 0;  // frames that the engine rendered before this block
};

// Follows the host's transport between its reports. Audio thread.
class Transport {
public:
    void prepare(double sampleRate) { block_.sampleRate = sampleRate; }

    // True when the song position jumped during playback, as it does at a loop's end.
    bool update(const HostTransport& host, std::uint32_t bufferFrames);

    // Counts frames as they are served to the host.
    void advance(std::uint32_t frames) { framesSinceTransport_ += frames; }

    const BlockTime& beginBlock();
    void endBlock();

    // Between blocks: the newest tempo, and the clock of the block to come.
    const BlockTime& now() const { return block_; }

private:
    double beatsPerFrame() const { return block_.tempo / 60.0 / block_.sampleRate; }

    BlockTime block_;
    bool playing_ = false;
    double beats_ = 0.0;
    std::int64_t framesSinceTransport_ = 0;
    std::optional<double> expectedBeats_;  // where the next buffer starts if playback runs on
};

}  // namespace virela

#pragma once

#include <atomic>
#include <cstdint>

namespace virela {

// The moments after a state load, in which the page may still send snapshots of the sound it showed before. The main
// thread opens the window and asks about it; the audio callback and the parameter flush count it down.
class PostLoadWindow {
public:
    void open(double sampleRate);
    bool isOpen() const { return callsLeft_.load() > 0 || framesLeft_.load() > 0; }

    // Once per process call, or with 0 frames per flush.
    void countDown(std::uint32_t frames);

private:
    std::atomic<std::int64_t> callsLeft_{0};
    std::atomic<std::int64_t> framesLeft_{0};
};

}  // namespace virela

#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

#include "base/Atomics.h"

namespace virela::vst3 {

// Hosts pass values on late. Some queue an edit for the processor several buffers after they told the controller of
// it, and send the instrument's own edits back as late, to the processor or to the controller. A value may still come
// until both a number of buffers and a time have passed: some hosts play many small buffers in that time, others a
// few large ones, and a busy system holds either back.
class HostLag {
public:
    static constexpr std::uint64_t kBuffers = 16;
    static constexpr std::chrono::milliseconds kTime{500};

    using Clock = std::chrono::steady_clock;
    static constexpr Clock::rep kNever = std::numeric_limits<Clock::rep>::min();
    struct Moment {
        std::uint64_t buffersDone = 0;
        Clock::rep ticks = kNever;  // long past, by default
    };

    // The thread that processes, as a buffer ends.
    void noteBufferDone() {
        lastBufferDone_.store(Clock::now().time_since_epoch().count());
        buffersDone_.store(buffersDone_.load() + 1);
    }

    // Any thread.
    Clock::duration sinceLastBuffer() const {
        return Clock::duration(Clock::now().time_since_epoch().count() - lastBufferDone_.load());
    }
    Moment now() const { return {buffersDone_.load(), Clock::now().time_since_epoch().count()}; }
    // Nothing that the host was sent or told at `moment` can come any more.
    bool isLongPast(const Moment& moment) const {
        const Clock::rep longAgo = Clock::now().time_since_epoch().count() - Clock::duration(kTime).count();
        return moment.ticks <= longAgo &&
               (moment.ticks == kNever || buffersDone_.load() >= moment.buffersDone + kBuffers);
    }

private:
    Shared<std::uint64_t> buffersDone_;
    Shared<Clock::rep> lastBufferDone_;
};

// A moment that one thread notes and others read. A moment noted is later than the last in both of its halves, or long
// past. Its time is written first and read last, so one read half-way through a store has the new time, and is as
// long past as the new moment.
class SharedMoment {
public:
    void store(const HostLag::Moment& moment) {
        ticks_.store(moment.ticks);
        buffersDone_.store(moment.buffersDone);
    }
    // Long past from here on.
    void clear() { store({}); }
    HostLag::Moment load() const {
        const std::uint64_t buffersDone = buffersDone_.load();
        return {buffersDone, ticks_.load()};
    }

private:
    Shared<HostLag::Clock::rep> ticks_{HostLag::kNever};
    Shared<std::uint64_t> buffersDone_;
};

}  // namespace virela::vst3

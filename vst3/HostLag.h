#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

#include "base/Atomics.h"

namespace virela::vst3 {

// Hosts pass values on late. Some queue an edit for the processor several buffers after they told the controller of
// it, and send the instrument's own edits back as late, to the processor or to the controller. A value may still come
// until both a number of buffers and a time have passed: some hosts play many small buffers in that time, others a
// few large ones, and a busy system holds either back. A host that has stopped sending buffers sends no late copies
// of them either, and then the time alone counts.
class HostLag {
public:
    static constexpr std::uint64_t kBuffers = 16;
    static constexpr std::chrono::milliseconds kTime{500};
    // A host that has sent no buffer for this long has stopped sending them, perhaps without saying so. Longer than the
    // largest buffers last, and than a busy system keeps a thread from running. A buffer under way has not stopped.
    static constexpr std::chrono::milliseconds kBuffersStoppedAfter{500};

    using Clock = std::chrono::steady_clock;
    static constexpr Clock::rep kNever = std::numeric_limits<Clock::rep>::min();
    struct Moment {
        std::uint64_t buffersDone = 0;
        Clock::rep ticks = kNever;  // long past, by default
    };

    // The thread that processes, as a buffer begins and as it ends. A buffer after a stop notes the stop, so that
    // what was sent before it stays long past.
    void noteBufferBegun() {
        const Clock::rep now = Clock::now().time_since_epoch().count();
        if (hasStopped(now)) {
            stoppedUntil_.store(now);
            buffersBeforeStop_.store(buffersDone_.load());
        }
        stopAnnounced_.store(false);
        underWay_.store(true);
    }
    void noteBufferDone() {
        lastBufferDone_.store(Clock::now().time_since_epoch().count());
        buffersDone_.store(buffersDone_.load() + 1);
        underWay_.store(false);
    }
    // Any thread: the host has said that no buffers come for now.
    void noteStopAnnounced() { stopAnnounced_.store(true); }

    // Any thread.
    Clock::duration sinceLastBuffer() const {
        return Clock::duration(Clock::now().time_since_epoch().count() - lastBufferDone_.load());
    }
    Moment now() const { return {buffersDone_.load(), Clock::now().time_since_epoch().count()}; }
    // Nothing that the host was sent or told at `moment` can come any more: both halves have passed, or the time has
    // and the host stopped sending buffers after the moment, for longer than that time lasted.
    bool isLongPast(const Moment& moment) const {
        const Clock::rep now = Clock::now().time_since_epoch().count();
        if (!hasTimePassed(moment, now)) return false;
        if (haveBuffersPassed(moment) || hasStopped(now)) return true;
        return buffersBeforeStop_.load() >= moment.buffersDone &&
               stoppedUntil_.load() - Clock::duration(kTime).count() >= moment.ticks;
    }
    // Both halves have passed, whether buffers stopped or not: what the host queued at `moment` for the processor has
    // had its buffers to come in. A host may hold what it queued across a stop, and pass it on with the first buffers
    // after.
    bool haveHadBuffers(const Moment& moment) const {
        return hasTimePassed(moment, Clock::now().time_since_epoch().count()) && haveBuffersPassed(moment);
    }

private:
    static bool hasTimePassed(const Moment& moment, Clock::rep now) {
        return moment.ticks <= now - Clock::duration(kTime).count();
    }
    bool haveBuffersPassed(const Moment& moment) const {
        return moment.ticks == kNever || buffersDone_.load() >= moment.buffersDone + kBuffers;
    }
    bool hasStopped(Clock::rep now) const {
        return !underWay_.load() &&
               (stopAnnounced_.load() || now - lastBufferDone_.load() >= Clock::duration(kBuffersStoppedAfter).count());
    }

    Shared<std::uint64_t> buffersDone_;
    Shared<Clock::rep> lastBufferDone_;
    Shared<bool> underWay_, stopAnnounced_;
    // The last stop, as the buffer that ended it began, and the buffers done before it. Each only grows, so that any
    // mix of an older and a newer stop read half-way through a store is a stop that began after the moments it ends.
    Shared<Clock::rep> stoppedUntil_{kNever};
    Shared<std::uint64_t> buffersBeforeStop_;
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

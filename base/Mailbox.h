#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace virela {

// Hands a record from one writer at a time to the audio thread, which never waits: it collects the record or leaves it
// for its next block. The writer waits only while the audio thread is copying. The latest write wins.
template <typename T>
class Mailbox {
public:
    void post(const T& item) {
        edit([&](T& payload) { payload = item; });
    }

    // Changes the record in place and offers it to the reader.
    template <typename Change>
    void edit(Change&& change) {
        acquireForWriting();
        change(payload_);
        state_.store(State::Ready, std::memory_order_release);
    }

    // The record as last written. For the writer only.
    const T& posted() const { return payload_; }

    bool isPending() const {
        const State state = state_.load(std::memory_order_acquire);
        return state == State::Ready || state == State::Writing;
    }

    // Audio thread: shows a waiting record to `read`, during which no writer touches it.
    template <typename Read>
    bool collectWith(Read&& read) {
        State expected = State::Ready;
        if (state_.load(std::memory_order_relaxed) != expected) return false;
        if (!state_.compare_exchange_strong(expected, State::Reading, std::memory_order_acquire)) return false;
        read(static_cast<const T&>(payload_));
        state_.store(State::Idle, std::memory_order_release);
        return true;
    }

    bool collect(T& destination) {
        return collectWith([&](const T& payload) { destination = payload; });
    }

private:
    enum class State : std::uint8_t { Idle, Ready, Writing, Reading };

    void acquireForWriting() {
        for (;; std::this_thread::yield()) {
            State seen = state_.load(std::memory_order_relaxed);
            const bool available = seen == State::Idle || seen == State::Ready;
            if (available && state_.compare_exchange_strong(seen, State::Writing, std::memory_order_acquire)) return;
        }
    }

    std::atomic<State> state_{State::Idle};
    T payload_{};
};

}  // namespace virela

#pragma once

#include <atomic>
#include <optional>

namespace virela {

// A single value that two threads share. What was written before a store is visible after the load that sees it.
template <typename T>
class Shared {
public:
    constexpr Shared() = default;
    constexpr explicit Shared(T value) : value_(value) {}

    T load() const { return value_.load(std::memory_order_acquire); }
    void store(T value) { value_.store(value, std::memory_order_release); }
    T exchange(T value) { return value_.exchange(value, std::memory_order_acq_rel); }

private:
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> value_{};
};

// A request that any thread raises and one thread takes.
class Mark {
public:
    void raise() { raised_.store(true); }
    void clear() { raised_.store(false); }
    bool isRaised() const { return raised_.load(); }

    // Looks before it exchanges: hundreds of marks are polled in every block, and nearly all of them are down.
    bool take() { return raised_.load() && raised_.exchange(false); }

private:
    Shared<bool> raised_;
};

// A value with a mark that says it is news. A value posted before the last was taken replaces it.
template <typename T>
class MarkedValue {
public:
    void post(T value) {
        value_.store(value);
        mark_.raise();
    }
    std::optional<T> take() { return mark_.take() ? std::optional(value_.load()) : std::nullopt; }
    void drop() { mark_.clear(); }
    bool isPending() const { return mark_.isRaised(); }

private:
    Shared<T> value_;
    Mark mark_;
};

}  // namespace virela

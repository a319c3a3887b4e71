#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace virela {

// Publishes whole records from one thread to another. Each side owns one of three copies and swaps it for the spare,
// so neither ever waits and the reader never sees a mix of two records.
template <typename T>
class TripleBuffer {
public:
    // Writer.
    void publish(const T& record) {
        copies_[writing_] = record;
        writing_ = spare_.exchange(writing_ | kFresh, std::memory_order_acq_rel) & kIndexMask;
    }

    // Reader: moves on to the newest record, and says whether there was one.
    bool update() {
        if ((spare_.load(std::memory_order_relaxed) & kFresh) == 0) return false;
        reading_ = spare_.exchange(reading_, std::memory_order_acq_rel) & kIndexMask;
        return true;
    }

    // Reader: valid until the next update.
    const T& current() const { return copies_[reading_]; }

    const T& latest() {
        update();
        return current();
    }

private:
    static constexpr unsigned kIndexMask = 3;
    static constexpr unsigned kFresh = 4;

    std::array<T, 3> copies_{};
    unsigned writing_ = 0;
    std::atomic<unsigned> spare_{1};
    unsigned reading_ = 2;
};

}  // namespace virela

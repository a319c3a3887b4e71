#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/Atomics.h"

namespace virela {

// A queue from one thread to one other, in which neither waits. It holds one item less than its size.
template <typename T, std::size_t Size>
class Ring {
public:
    // False when the ring is full; the item is then dropped.
    bool push(const T& item) {
        const std::size_t at = write_.load();
        const std::size_t next = (at + 1) % Size;
        if (next == read_.load()) return false;
        items_[at] = item;
        write_.store(next);
        return true;
    }

    std::optional<T> pop() {
        const std::size_t at = read_.load();
        if (at == write_.load()) return std::nullopt;
        const T item = items_[at];
        read_.store((at + 1) % Size);
        return item;
    }

private:
    std::array<T, Size> items_{};
    Shared<std::size_t> write_;
    Shared<std::size_t> read_;
};

}  // namespace virela

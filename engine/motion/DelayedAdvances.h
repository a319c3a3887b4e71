#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace virela {

// The advances that notes have asked of a delayed lane, each waiting for its time on the sample clock.
class DelayedAdvances {
public:
    // When every place is taken, the advance joins the one added last.
    void add(std::int64_t fireTime) {
        if (size_ < kCapacity)
            waiting_[size_++] = {fireTime, 1};
        else
            waiting_.back().fireCount = std::min(waiting_.back().fireCount + 1, kMaxFireCount);
    }

    // The number of advances whose time has come.
    int takeDue(std::int64_t now) {
        int due = 0;
        int kept = 0;
        for (int i = 0; i < size_; ++i) {
            if (waiting_[i].fireTime <= now)
                due += waiting_[i].fireCount;
            else
                waiting_[kept++] = waiting_[i];
        }
        size_ = kept;
        return due;
    }

    void clear() { size_ = 0; }

private:
    static constexpr int kCapacity = 64;
    static constexpr int kMaxFireCount = 65535;

    struct Entry {
        std::int64_t fireTime;
        int fireCount;
    };

    std::array<Entry, kCapacity> waiting_{};
    int size_ = 0;
};

}  // namespace virela

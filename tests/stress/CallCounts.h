#pragma once

namespace virela::test {

// The calls that an audio thread must not make.
struct CallCounts {
    long heap = 0;
    long locks = 0;
};

// False in the builds that cannot see them, where the counts stay at zero.
bool callsAreCounted();
CallCounts callsOfThisThread();

template <typename Work>
CallCounts callsDuring(Work work) {
    const CallCounts before = callsOfThisThread();
    work();
    const CallCounts after = callsOfThisThread();
    return {after.heap - before.heap, after.locks - before.locks};
}

}  // namespace virela::test

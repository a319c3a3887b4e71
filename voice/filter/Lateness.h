#pragma once

#include <algorithm>
#include <array>

#include "dsp/Block64.h"
#include "dsp/History.h"

namespace virela {

// How late each oversampled stage of a filter leaves what it hears, in whole samples, so that what is blended with a
// stage can wait for it without losing any of its top.
inline constexpr int kSaturatingSvfLatency = 10;
inline constexpr int kLadderLatency = 15;
inline constexpr int kDriveLatency = 7;

// Every path through a filter is as late as its latest one, whether its stages are on or not: a stage that comes in,
// a type that changes or a route that moves is then a crossfade between paths that are already in line, and the
// section's output keeps one delay whatever its settings.
// The ladder's four poles add about one sample more than the state-variable filter at an open cutoff, where a note
// passes either type as it is.
inline constexpr int kLadderPoleLatency = 1;
inline constexpr int kFilterTypeLatency = std::max(kLadderLatency + kLadderPoleLatency, kSaturatingSvfLatency);
inline constexpr int kFilterLatency = kFilterTypeLatency + kDriveLatency;  // with the drive after the type
inline constexpr int kFilterSectionLatency = 2 * kFilterLatency;  // B after A; side by side, each waits for the other

// Delays a stream by a fixed number of samples. Audio thread only.
template <int Samples>
class FixedDelay {
public:
    Block64 process(const Block64& in) {
        Block64 out;
        delayThrough(history_, in.samples, out.data());
        return out;
    }

    // What `process` would give for `in` at a shorter delay, without taking it in.
    template <int Shorter>
    Block64 peek(const Block64& in) const {
        static_assert(Shorter <= Samples);
        Block64 out;
        std::copy(history_.end() - Shorter, history_.end(), out.begin());
        std::copy(in.begin(), in.end() - Shorter, out.begin() + Shorter);
        return out;
    }

    const std::array<float, Samples>& history() const { return history_; }  // oldest first
    void fill(float value) { history_.fill(value); }

private:
    std::array<float, Samples> history_{};
};

}  // namespace virela

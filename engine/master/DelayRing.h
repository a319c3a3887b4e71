#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "dsp/Block64.h"

namespace virela {

// A delay line that is written and read a block at a time. Times count samples and may wrap. The end of the ring is
// repeated before its start, so that every read is one unbroken run.
template <std::uint32_t Size>
class DelayRing {
public:
    static constexpr int kSize = Size;
    static constexpr int kLongestRead = kBlockSize + 4;

    void clear() { samples_.fill(0.0f); }

    // The samples from `time` on. Those that `fill` has just written are among them.
    const float* read(std::uint32_t time, int count) const {
        const std::uint32_t at = time % Size;
        return &samples_[kLongestRead + at - (at + count > Size ? Size : 0)];
    }

    // Lets `fill` write the block that starts at `time`, a multiple of the block size.
    template <typename Fill>
    void write(std::uint32_t time, Fill fill) {
        fill(&samples_[kLongestRead + time % Size]);
        repeatEndAt(time + kBlockSize);
    }

    void write(std::uint32_t time, const Block64& block) {
        write(time, [&](float* to) { std::ranges::copy(block, to); });
    }

    float sample(std::uint32_t time) const { return samples_[kLongestRead + time % Size]; }

    void writeSample(std::uint32_t time, float value) {
        samples_[kLongestRead + time % Size] = value;
        repeatEndAt(time + 1);
    }

private:
    void repeatEndAt(std::uint32_t time) {
        if (time % Size == 0) std::copy_n(samples_.end() - kLongestRead, kLongestRead, samples_.begin());
    }

    alignas(16) std::array<float, kLongestRead + Size> samples_{};
};

}  // namespace virela

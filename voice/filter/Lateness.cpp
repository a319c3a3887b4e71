/*
 * Delays each sample by its own fractional amount, interpolating linearly over the recent past
 * joined to the block.
 */
#include "voice/filter/Lateness.h"

#include <algorithm>
#include <array>

#include "base/Saturate.h"
#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {

Block64 delayBy(const Block64& samples, std::span<const float> history, const Block64& in) {
    constexpr int kLongestHistory = 32;
    const int length = std::min(static_cast<int>(history.size()), kLongestHistory);
    std::array<float, kLongestHistory + kBlockSize> line;
    // Oldest first, so `line[length + i]` is `in[i]`.
    std::ranges::copy(in, std::ranges::copy(history.last(length), line.begin()).out);

    Block64 out;
    for (int i = 0; i < kBlockSize; ++i) {
        const float delay = clampTo(samples[i], 0.0f, static_cast<float>(length));
        // Stopping one short keeps `newer[-1]` inside the line: at length 32, a delay of 32 splits
        // into 31 and 1.0.
        const int whole = std::min(saturateCast<int>(delay), length - 1);
        const float* newer = &line[length + i - whole];
        out[i] = blend(newer[0], newer[-1], delay - static_cast<float>(whole));
    }
    return out;
}

}  // namespace virela

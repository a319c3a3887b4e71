#pragma once

#include <array>

namespace virela {

// Two families of odd harmonics in cosine phase, at the level of a unit sine. Each mip level is a quarter octave
// narrower than the one before; the last is the fundamental alone.
struct BandLimitedTables {
    static constexpr int kLevels = 31;
    static constexpr int kLength = 2048;
    using Cycle = std::array<float, kLength + 1>;  // ends with its first sample again
    using Family = std::array<Cycle, kLevels>;

    BandLimitedTables();

    Family bright;  // harmonics fall as 1 / n
    Family mellow;  // as 1 / n^2
};

// Built at the first call, which must not come from the audio thread.
const BandLimitedTables& bandLimitedTables();

// Where among the mip levels a block reads.
struct WarpMipRef {
    const BandLimitedTables* tables = nullptr;
    int level = 0, nextLevel = 0;
    float fraction = 0.0f;
};

// `peakIncrement` is the modulated carrier's highest frequency in cycles per sample. Feedback and the folder widen
// the spectrum further, and so call for a narrower table.
WarpMipRef chooseWarpMip(float peakIncrement, float feedback, float fold);

// As `shape` goes from 0 to 1 this turns from the sine through the mellow and the bright family into a skewed sine.
float warpShape(float phase, float shape, const WarpMipRef& mip);

}  // namespace virela

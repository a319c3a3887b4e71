/*
 * Adds quiet noise to the signal by drawing white samples and summing three low-pass filters with
 * a direct share. The generator and the filter states live on between blocks, so the noise runs on
 * without a seam.
 */
#include "voice/path/Hiss.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "dsp/Math.h"
#include "dsp/OnePole.h"

namespace virela {

void Hiss::add(int voiceIndex, float key, float velocity, Block64& signal) {
    generator_.seedIfUnused(0x9E37u - static_cast<std::uint32_t>(std::max(voiceIndex, 0)) * 0x7A143589u);
    // Key 36 and below give the full level, key 66 gives 0.625 of it, and key 96 and above a
    // quarter.
    const float level = (1.0f - 0.75f * clamp01((key - 36.0f) / 60.0f)) * velocity * 0.0025f * 0.063f;

    // Drawing and converting apart lets the conversion run in vectors.
    std::array<std::uint32_t, kBlockSize> draws;
    for (std::uint32_t& bits : draws) bits = generator_.next();
    Block64 white;
    std::ranges::transform(draws, white.begin(), bipolarFromBits);

    OnePoleLanes slow(0.99765f, slow_), middle(0.963f, middle_), fast(0.57f, fast_);
    const auto addPink = [&](Float4 x, Float4 w) {
        return x + (slow.next(w * 0.0990460f) + middle.next(w * 0.2965164f) + fast.next(w * 1.0526913f) + w * 0.1848f) *
                       level;
    };
    signal = mapBlock(addPink, signal, white);
    slow_ = slow.state();
    middle_ = middle.state();
    fast_ = fast.state();
}

}  // namespace virela

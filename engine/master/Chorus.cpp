/*
 * Writes the mono middle of each block into a ring and, while there is spread, adds three delayed
 * readings of it to the sides. `process` writes the ring before `renderTap` reads it, and moves
 * `written_` on only at the end, so during the reading it names the block's first sample. The
 * phases and each tap's last sweep carry the motion across blocks.
 */
#include "engine/master/Chorus.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr std::array kTapDelaysMs{6.0f, 9.0f, 12.0f};
constexpr float kRingSeconds = 0.025f;
constexpr float kSlowHz = 0.5f;
constexpr float kFastHz = 6.0f;
constexpr float kFastDepth = 0.08f;
// About 1/√2, so the tap that goes to both sides adds as much power in total as one that goes to a
// single side.
constexpr float kCentreGain = 0.70710677f;

// The Catmull-Rom curve from `y1` at 0 to `y2` at 1.
Float4 interpolate(Float4 y0, Float4 y1, Float4 y2, Float4 y3, Float4 x) {
    const Float4 cubic = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    const Float4 square = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    return y1 + x * (0.5f * (y2 - y0) + x * (square + x * cubic));
}

}  // namespace

void Chorus::prepare(float sampleRate) {
    sampleRate_ = sampleRate;
    // A power of two lets a mask do the wrapping, also when `written_` overflows. At 48000 Hz,
    // 1200 + 8 becomes 2048.
    ring_.resize(std::bit_ceil(static_cast<std::size_t>(sampleRate * kRingSeconds) + 8));
    clear();
}

void Chorus::clear() {
    std::ranges::fill(ring_, 0.0f);
    written_ = 0;
    slowPhase_ = fastPhase_ = 0.0f;
    lastSweep_ = {};
}

void Chorus::process(const Block64& spread, Block64& left, Block64& right) {
    // The ring holds whole blocks, so a block never wraps.
    float* const mid = &ring_[written_ & (ring_.size() - 1)];
    for (int i = 0; i < kBlockSize; ++i) mid[i] = (left[i] + right[i]) * 0.5f;

    // Without spread the phases and `lastSweep_` stand still together, so the sweep later resumes
    // where it stopped.
    if (spread.first() > 0.0f || spread.last() > 0.0f) {
        const auto advance = [this](float& phase, float hertz) {
            phase += kBlockSize * hertz / sampleRate_;
            if (phase >= 1.0f) phase -= 1.0f;
        };
        advance(slowPhase_, kSlowHz);
        advance(fastPhase_, kFastHz);
        const Block64 toLeft = renderTap(0, spread), toBoth = renderTap(1, spread), toRight = renderTap(2, spread);
        for (int i = 0; i < kBlockSize; ++i) {
            left[i] += spread[i] * 0.5f * (toLeft[i] + kCentreGain * toBoth[i]);
            right[i] += spread[i] * 0.5f * (toRight[i] + kCentreGain * toBoth[i]);
        }
    }
    written_ += kBlockSize;
}

Block64 Chorus::renderTap(int tap, const Block64& spread) {
    // Sets the taps a third of a cycle apart.
    const float offset = static_cast<float>(tap) / kTaps;
    const float sweep = sinPi(2.0f * (slowPhase_ + offset)) + kFastDepth * sinPi(2.0f * (fastPhase_ + offset));
    const float from = std::exchange(lastSweep_[tap], sweep);
    const std::size_t mask = ring_.size() - 1;

    Block64 out;
    for (int i = 0; i < kBlockSize; i += kLanes) {
        // Ramps from the last block's sweep to the new one, reached at the final sample, so the
        // delay does not jump between blocks.
        const Float4 sweepMs = from + (sweep - from) * laneIndexes(i + 1) * (1.0f / kBlockSize);
        // At 48000 Hz, the first tap with a sweep of 1 and a spread of 0.5 lies (0.5 + 6) * 48 =
        // 312 samples back.
        const Float4 delay = (sweepMs * load(&spread[i]) + kTapDelaysMs[tap]) * (sampleRate_ * 0.001f);
        const Int4 whole = xsimd::to_int(delay);
        std::array<std::int32_t, kLanes> back;
        whole.store_unaligned(back.data());
        const auto gather = [&](int neighbour) {
            const auto at = [&](int lane) { return ring_[(written_ + i + lane + neighbour - back[lane]) & mask]; };
            return Float4{at(0), at(1), at(2), at(3)};
        };
        // A delay of 312.25 falls between the samples 313 and 312 back, 0.75 of the way to the
        // later one, hence the 1 minus the fraction.
        store(&out[i],
              interpolate(gather(-2), gather(-1), gather(0), gather(1), 1.0f - (delay - xsimd::to_float(whole))));
    }
    return out;
}

}  // namespace virela

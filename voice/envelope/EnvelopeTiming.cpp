/*
 * Reduces a block's gate, note start and repeats to bit masks, and keeps the gate, one-shot latch
 * and repeat count that both models read. A block is scanned once, then followed sample by sample
 * or from event to event.
 */
#include "voice/envelope/EnvelopeTiming.h"

#include <algorithm>
#include <bit>

#include "base/Saturate.h"
#include "dsp/Float4.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr std::uint64_t bitAt(int sample) { return sample >= 0 ? std::uint64_t{1} << sample : 0; }

std::uint64_t openSamples(const Block64& gate) {
    std::uint64_t bits = 0;
    for (int i = 0; i < kBlockSize; i += kLanes)
        bits |= static_cast<std::uint64_t>(_mm_movemask_ps(load(&gate[i]) > Float4(0.0f))) << i;
    return bits;
}

}  // namespace

int EnvelopeEvents::nextAfter(int sample) const {
    // The xor marks samples where the gate differs from the one before.
    const std::uint64_t all = (gate ^ gate << 1) | triggers | repeats;
    // Clears the bits up to `sample`, in two shifts because a single shift by 64 is undefined.
    // With no bit left the count is 64, the block size.
    return std::countr_zero(all >> sample >> 1 << 1 << sample);
}

void DeclickRamp::startAfterDelay(float level, float sampleRate) { start(level, sampleRate * 0.001f); }

void DeclickRamp::startAtRepeat(float level, float sampleRate) {
    if (level > 0.001f) start(level, sampleRate * 0.0005f);
}

void DeclickRamp::start(float level, float lengthSamples) {
    from_ = level;
    position_ = 0;
    // At 48 kHz a delay ends with 48 samples and a repeat with 24.
    length_ = std::clamp(saturateRound(lengthSamples), 2, 120);
}

void DeclickRamp::apply(std::span<float> samples) {
    for (float& sample : samples) {
        if (position_ >= length_) return;
        const float x = static_cast<float>(position_++) / static_cast<float>(length_);
        sample = blend(from_, sample, (3.0f - 2.0f * x) * x * x);
    }
}

EnvelopeEvents EnvelopeTiming::scan(const Block64& gate, const EnvelopeParams& params, int noteStart) {
    EnvelopeEvents events{.gate = openSamples(gate), .triggers = bitAt(noteStart)};
    if (params.repeatMode == RepeatMode::Free) events.repeats = countRepeats(params.repeatSamples, noteStart);
    if (params.repeatMode == RepeatMode::Aligned) {
        // A note start on the same sample wins, as it restarts the attack anyway.
        events.repeats = bitAt(params.repeatStart) & ~events.triggers;
        if (noteStart >= 0) repeatCount_ = 0.0f;
    }
    return events;
}

std::uint64_t EnvelopeTiming::countRepeats(float period, int noteStart) {
    // No repeat can fall in this block, so the count moves on in one go.
    if (noteStart < 0 && repeatCount_ + kBlockSize < period) {
        repeatCount_ += kBlockSize;
        return 0;
    }

    std::uint64_t repeats = 0;
    for (int i = 0; i < kBlockSize; ++i) {
        repeatCount_ = i == noteStart ? 0.0f : repeatCount_ + 1.0f;
        if (repeatCount_ < period) continue;
        // Keeping the remainder holds the average: a period of 100.5 fires after 101 samples, then
        // after 100. A count two periods or more along, as when the period was shortened, starts
        // afresh.
        repeatCount_ = repeatCount_ < 2.0f * period ? repeatCount_ - period : 0.0f;
        repeats |= bitAt(i);
    }
    return repeats;
}

bool EnvelopeTiming::follow(const EnvelopeEvents& events, int sample, TriggerMode mode, bool inDelay) {
    gate_ = events.gateAt(sample);
    const bool repeats = events.repeatsAt(sample) && gate_ && !inDelay;
    // Any other mode drops the latch at once.
    oneShot_ = mode == TriggerMode::OneShot && (oneShot_ || repeats || events.triggersAt(sample));
    return repeats;
}

}  // namespace virela

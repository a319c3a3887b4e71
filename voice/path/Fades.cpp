/*
 * Computes the gains that keep switches, note starts and retriggers free of clicks. The two note
 * fades keep a linear position between blocks and turn it into a raised cosine only once a block
 * is laid out, so a fade can reverse or carry on from where it stands. The oscillator's ramp also
 * reports the sample at which it is silent, while the retrigger fade works on the filtered signal.
 */
#include "voice/path/Fades.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// In samples at 48 kHz.
constexpr float kDeclickRise = 256.0f;
constexpr float kDeclickFall = 64.0f;
constexpr float kRetriggerRise = 96.0f;

constexpr int kPeakWindow = 32;
constexpr float kAudiblePeak = 0.01f;

}  // namespace

Block64 blockFade(float from, float to) {
    Block64 gains;
    fillRamp(gains, 0.0f, 1.0f);
    raisedCosineBlock(gains);
    // From 1 to 0 the scale is -1 and the offset 1, which turns the rise into a fall.
    setScaled(gains, gains, to - from, from);
    return gains;
}

void NoteDeclick::render(const VoiceBlockContext& context, Ramp& out) {
    const NoteEvents& note = context.note;
    out.restartSample = kNoSample;
    out.running = note.starts() || falling_ || position_ < 1.0f;
    if (!out.running) return;

    const float rise = context.rates.rampStep(kDeclickRise);
    const float fall = context.rates.rampStep(kDeclickFall);
    for (int i = 0; i < kBlockSize; ++i) {
        // A fresh note jumps to 0. A retrigger falls from the present position, which takes 64
        // samples at 48 kHz when fully open and may end in a later block.
        if (i == note.start) {
            falling_ = note.retrigger;
            if (!note.retrigger) position_ = 0.0f;
        }
        out.gains[i] = position_;
        if (position_ == 0.0f && out.restartSample == kNoSample) out.restartSample = i;
        position_ = clamp01(position_ + (falling_ ? -fall : rise));
        // The next sample is written with position 0 before the rise begins, which gives the
        // restart its place.
        if (position_ == 0.0f) falling_ = false;
    }
    raisedCosineBlock(out.gains);
}

void RetriggerFade::process(const VoiceBlockContext& context, Block64& signal) {
    const NoteEvents& note = context.note;
    // Skipping the delay line changes nothing only while it holds nothing but zeros.
    if (!note.retrigger && position_ >= 1.0f && !cutting_) return;

    Block64 positions = Block64::filled(1.0f);
    const float step = context.rates.rampStep(kRetriggerRise);
    if (!note.retrigger) {
        fade(positions, 0, kBlockSize, step);
    } else {
        fade(positions, 0, note.start, step);
        position_ = startPosition(note, signal);
        // Filling the line and zeroing the earlier positions cuts everything older than the new
        // note.
        if (note.tailTaken) {
            cut_.fill(1.0f);
            std::fill_n(positions.begin(), note.start, 0.0f);
        }
        fade(positions, note.start, kBlockSize, step);
    }

    raisedCosineBlock(positions);
    const Block64 cut = cut_.process(mapBlock([](Float4 gain) { return 1.0f - gain; }, positions));
    cutting_ = std::ranges::any_of(cut_.history(), [](float share) { return share != 0.0f; });
    signal = mapBlock([](Float4 sample, Float4 share) { return sample * (1.0f - share); }, signal, cut);
}

// With no tail to carry the old sound, the fade starts at the gain that matches it.
float RetriggerFade::startPosition(const NoteEvents& note, const Block64& signal) const {
    if (note.tailTaken) return 0.0f;
    // At sample 0 the block has no earlier samples to measure, so the note's level is used.
    float peak = note.start == 0 ? note.level * raisedCosine(position_) : 0.0f;
    for (int i = std::max(0, note.start - kPeakWindow); i < note.start; ++i) peak = std::max(peak, std::abs(signal[i]));
    // Inverts the raised cosine: a peak of 0.25 gives acos(0.5) / pi, or 1/3. The limit of 1 keeps
    // acos within its domain.
    return peak >= kAudiblePeak ? std::acos(1.0f - 2.0f * std::min(peak, 1.0f)) / kPi : 0.0f;
}

void RetriggerFade::fade(Block64& positions, int begin, int end, float step) {
    for (int i = begin; i < end && position_ < 1.0f; ++i) {
        positions[i] = position_;
        position_ = std::min(1.0f, position_ + step);
    }
}

}  // namespace virela

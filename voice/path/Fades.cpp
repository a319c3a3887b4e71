#include "voice/path/Fades.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"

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
        if (i == note.start) {
            falling_ = note.retrigger;
            if (!note.retrigger) position_ = 0.0f;
        }
        out.gains[i] = position_;
        if (position_ == 0.0f && out.restartSample == kNoSample) out.restartSample = i;
        position_ = clamp01(position_ + (falling_ ? -fall : rise));
        if (position_ == 0.0f) falling_ = false;
    }
    raisedCosineBlock(out.gains);
}

void RetriggerFade::process(const VoiceBlockContext& context, Block64& signal) {
    const NoteEvents& note = context.note;
    if (!note.retrigger && position_ >= 1.0f) return;
    const float step = context.rates.rampStep(kRetriggerRise);
    if (!note.retrigger) return fade(signal, 0, kBlockSize, step);

    fade(signal, 0, note.start, step);
    position_ = startPosition(note, signal);
    fade(signal, note.start, kBlockSize, step);
}

// With no tail to carry the old sound, the fade starts at the gain that matches it.
float RetriggerFade::startPosition(const NoteEvents& note, const Block64& signal) const {
    if (note.tailTaken) return 0.0f;
    float peak = note.start == 0 ? note.level * raisedCosine(position_) : 0.0f;
    for (int i = std::max(0, note.start - kPeakWindow); i < note.start; ++i) peak = std::max(peak, std::abs(signal[i]));
    return peak >= kAudiblePeak ? std::acos(1.0f - 2.0f * std::min(peak, 1.0f)) / kPi : 0.0f;
}

void RetriggerFade::fade(Block64& signal, int begin, int end, float step) {
    if (begin == end || position_ >= 1.0f) return;
    Block64 gains = Block64::filled(1.0f);
    for (int i = begin; i < end; ++i) {
        gains[i] = position_;
        position_ = std::min(1.0f, position_ + step);
    }
    raisedCosineBlock(gains);
    signal *= gains;
}

}  // namespace virela

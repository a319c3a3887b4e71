/*
 * Turns a note's velocity into timbre factors and into the gain of its voice. The gain path
 * renders the velocity gain first, then rounds off the start of a release in a copy of the
 * envelope, and multiplies the two last. Gain, envelope level and release fade carry over from
 * block to block.
 */
#include "voice/control/Velocity.h"

#include <cmath>

#include "dsp/BlockMath.h"

namespace virela {
namespace {

constexpr float kTimbreDepthSpan = 0.6f;
constexpr float kTimbreCutoffOctaves = 1.5f;
constexpr float kReleaseFadeStep = 1.0f / 256.0f;

// A negative amount makes hard notes the quiet ones.
float gainOfVelocity(const VoiceParams& params, float velocity) {
    const float curved = curvedVelocity(velocity, params.voiceParamValue(kParamVelCurve));
    const float amount = params.voiceParamValue(kParamVelAmp);
    // With a curved velocity of 0.25, an amount of 0.5 gives 0.625 and one of -1 gives 0.75. At
    // full velocity they give 1 and 0.
    return amount >= 0.0f ? 1.0f - amount + curved * amount : 1.0f + curved * amount;
}

}  // namespace

float curvedVelocity(float velocity, float curve) {
    // Curve 1 makes the exponent 0.25, which lifts 0.5 to about 0.84; curve -1 makes it 4, which
    // lowers 0.5 to 0.0625.
    return curve == 0.0f ? velocity : std::pow(velocity, std::exp2(-2.0f * curve));
}

void VelocityTimbre::render(const VoiceBlockContext& context, float velocity, TimbreFactors& out) {
    const float amount = context.params.voiceParamValue(kParamVelTimbre);
    // The empty test must come first, as the last one reads the amount. Without a glide both
    // factors are constant: amount 1 at velocity 1 gives depth 1.6 and cutoff 2^1.5, about 2.83.
    if (!amount_ || context.note.starts() || context.freshState || std::abs(*amount_ - amount) <= 1e-5f) {
        out.depth.fill(1.0f + kTimbreDepthSpan * amount * velocity);
        out.cutoff.fill(amount == 0.0f ? 1.0f : std::exp2(kTimbreCutoffOctaves * amount * velocity));
        amount_ = amount;
        return;
    }

    Smoother smoother{*amount_, context.rates.velocity};
    Block64 amounts;
    smoother.processSettling(amounts, amount);
    amount_ = smoother.value;
    setScaled(out.depth, amounts, kTimbreDepthSpan * velocity, 1.0f);
    // Scaled in octaves first, so that the cutoff glides evenly in pitch.
    setScaled(out.cutoff, amounts, kTimbreCutoffOctaves * velocity);
    exp2Block(out.cutoff);
}

void VelocityAmp::applyVelocityAmp(const VoiceBlockContext& context, const Block64& envelope, bool gateSmoothsDrop,
                                   Block64& gain, Block64& velocityGain) {
    renderVelocityGain(context, gateSmoothsDrop, velocityGain);
    gain = envelope;
    if (context.note.off != kNoSample || releasePosition_ < 1.0f) softenRelease(context.note.off, gain);
    // Stored before the velocity gain goes in, because `level` multiplies by that gain itself, and
    // after `softenRelease`, which may still need the previous block's value.
    lastEnvelope_ = gain.last();
    gain *= velocityGain;
}

void VelocityAmp::renderVelocityGain(const VoiceBlockContext& context, bool gateSmoothsDrop, Block64& out) {
    gain_.coefficient = context.rates.velocity;
    const NoteEvents& note = context.note;
    if (!note.starts()) return gain_.process(out, target_);

    for (int i = 0; i < kBlockSize; ++i) {
        if (i == note.start) {
            target_ = gainOfVelocity(context.params, note.velocity);
            // A retriggered note may still be sounding, so its gain glides from where it was
            // unless the gate covers a drop.
            if (!note.retrigger || (gateSmoothsDrop && target_ < gain_.value)) gain_.value = target_;
        }
        out[i] = gain_.value = gain_.stepToward(target_);
    }
}

// Even the shortest release then starts without a corner.
void VelocityAmp::softenRelease(int noteOff, Block64& envelope) {
    const auto fade = [&](int begin, int end) {
        if (begin == end || releasePosition_ >= 1.0f) return;
        Block64 weights;
        for (int i = begin; i < end; ++i) {
            weights[i] = releasePosition_;
            releasePosition_ = std::min(1.0f, releasePosition_ + kReleaseFadeStep);
        }
        raisedCosineBlock(weights);
        for (int i = begin; i < end; ++i) envelope[i] = blend(releaseFrom_, envelope[i], weights[i]);
    };

    if (noteOff == kNoSample) return fade(0, kBlockSize);
    // Finishes an earlier fade up to the note-off, so that the new one sets out from the softened
    // value. At sample 0 that value lies in the last block.
    fade(0, noteOff);
    releaseFrom_ = noteOff > 0 ? envelope[noteOff - 1] : lastEnvelope_;
    releasePosition_ = 0.0f;
    fade(noteOff, kBlockSize);
}

}  // namespace virela

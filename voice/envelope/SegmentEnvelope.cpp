/*
 * Fills each block with an envelope whose curved stages take a set number of samples. Stage
 * lengths and sustain are settled first; then the block is cut into runs that stop at the next
 * event or the end of a stage, whichever comes first. Stage, position and last level carry over
 * between runs and blocks, so that a restart or a release sets out from the level just reached.
 * That level is read before the de-click alters the output, which keeps the de-click out of the
 * curves.
 */
#include "voice/envelope/SegmentEnvelope.h"

#include <algorithm>
#include <cmath>

#include "base/Saturate.h"
#include "dsp/Math.h"
#include "dsp/Smoother.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kSteepness = 6.0f;  // the exponent of a full curve
constexpr float kStraight = 1e-4f;
constexpr float kSustainSeconds = 0.008f;
constexpr float kLandingShare = 0.1f;

// e^x - 1, which keeps its precision for the small exponents of a gentle curve.
template <FloatOrVector T>
T expMinusOne(T x) {
    // Near 0, subtracting 1 from the exponential would cancel most of its digits, so five terms of
    // the power series take over.
    const T series = x * polynomial(x, 1.0f, 0.5f, 1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 120.0f);
    return selectWhere(absOf(x) < T(0.2f), series, fastExp(x) - 1.0f);
}

// Bends the last of a fall onto a parabola, so that it meets silence without a corner.
void landSoftly(std::span<float> samples, float height) {
    if (height <= 0.0f) return;
    const float scale = 1.0f / height;
    for (float& level : samples) {
        // At `height` both value and slope stay as they were, and toward 0 the slope vanishes.
        // With a height of 0.1, a level of 0.05 becomes 0.05 * 0.5 * 1.5 = 0.0375.
        const float share = std::min(level * scale, 1.0f);
        level *= share * (2.0f - share);
    }
}

}  // namespace

struct SegmentEnvelope::Block {
    Block64& out;
    const Block64& sustain;
    EnvelopeTiming& timing;
    const EnvelopeParams& params;
    float sampleRate;

    std::span<float> room(int first, int end) const { return {out.data() + first, out.data() + end}; }
    bool loops() const { return params.loops() && timing.keyDown(); }
};

void SegmentEnvelope::render(Block64& out, const EnvelopeEvents& events, EnvelopeTiming& timing,
                             const EnvelopeParams& params, float sampleRate) {
    measureStages(params, sampleRate);
    Block64 sustain;
    smoothSustain(sustain, params.sustain, events.triggers != 0, sampleRate);
    const Block block{out, sustain, timing, params, sampleRate};

    // A stage renderer writes at least one sample even when its stage is already used up, so
    // `first` moves on with each pass.
    for (int first = 0; first < kBlockSize;) {
        if (events.triggersAt(first)) {
            if (params.delaySamples > 0)
                enter(EnvelopeStage::Delay);
            else
                envStageRestart(level_, params.attackCurve);
        }
        if (timing.follow(events, first, params.triggerMode, stage_ == EnvelopeStage::Delay)) {
            envStageRestart(level_, params.attackCurve);
            timing.declick().startAtRepeat(level_, sampleRate);
        }
        // This relies on the order of the stages: a release under way and an idle envelope compare
        // as not less, and are not released again.
        if (!timing.isOpen() && stage_ < EnvelopeStage::Release) startRelease(level_);

        const int end = renderStage(block, first, events.nextAfter(first));
        level_ = out[end - 1];
        timing.declick().apply(block.room(first, end));
        first = end;
    }
}

// A stage whose time changes keeps its relative position.
void SegmentEnvelope::measureStages(const EnvelopeParams& params, float sampleRate) {
    // Curves divide by their length, and so does the rescaling below, so a curved stage may not
    // have 0 samples.
    const auto samples = [&](float seconds) { return std::max(1, saturateRound(seconds * sampleRate)); };
    const int oldLength = lengthOf(stage_);
    // Looked up by the stage's number, so the entries must keep the order of EnvelopeStage.
    lengths_ = {params.delaySamples,
                samples(params.attack),
                params.holdSamples,
                samples(params.decay),
                0,
                samples(params.release),
                0};

    const bool curved =
        stage_ == EnvelopeStage::Attack || stage_ == EnvelopeStage::Decay || stage_ == EnvelopeStage::Release;
    // At 1000 of 4000 samples, a cut to 2000 moves the position to 500. The product is a double
    // because two large sample counts could overflow an int.
    if (curved && lengthOf(stage_) != oldLength)
        position_ = saturateRound(static_cast<double>(lengthOf(stage_)) * position_ / oldLength);
}

void SegmentEnvelope::smoothSustain(Block64& out, float sustain, bool triggered, float sampleRate) {
    // Until the first trigger the sustain jumps to its setting. The flag is set after this test,
    // so the block with that trigger still starts on the setting rather than gliding to it.
    if (!sustainReady_) sustainSmoothed_ = sustain;
    sustainReady_ = sustainReady_ || triggered;
    if (std::abs(sustainSmoothed_ - sustain) < 1e-9f) return out.fill(sustainSmoothed_ = sustain);

    Smoother smoother{sustainSmoothed_, onePoleCoefficient(kSustainSeconds, sampleRate)};
    smoother.processSettling(out, sustain);
    sustainSmoothed_ = smoother.value;
}

void SegmentEnvelope::enter(EnvelopeStage stage) {
    stage_ = stage;
    position_ = 0;
}

// The attack resumes where its curve has the given level.
void SegmentEnvelope::envStageRestart(float level, float attackCurve) {
    const float exponent = kSteepness * attackCurve;
    // The inverse of the curve in renderCurve. With a curve of 0.5 the exponent is 3, and a level
    // of 0.5 gives log1p(19.09 * 0.5) / 3 = 0.785, so an attack of 1000 samples resumes at 785.
    // Near an exponent of 0 the level itself is the position, which avoids 0 / 0.
    float position = clamp01(level);
    if (std::abs(exponent) >= kStraight) position = std::log1p(std::expm1(exponent) * position) / exponent;
    stage_ = EnvelopeStage::Attack;
    position_ = saturateRound(static_cast<float>(lengthOf(stage_)) * clamp01(position));
}

void SegmentEnvelope::startRelease(float level) {
    releaseLevel_ = level;
    enter(EnvelopeStage::Release);
}

int SegmentEnvelope::renderStage(const Block& block, int first, int end) {
    switch (stage_) {
        case EnvelopeStage::Delay: return renderDelay(block, first, end);
        case EnvelopeStage::Attack: return renderAttack(block, first, end);
        case EnvelopeStage::Hold: return renderHold(block, first, end);
        case EnvelopeStage::Decay: return renderDecay(block, first, end);
        case EnvelopeStage::Sustain: return renderSustain(block, first, end);
        case EnvelopeStage::Release: return renderRelease(block, first, end);
        case EnvelopeStage::Idle: break;
    }
    std::ranges::fill(block.room(first, end), 0.0f);
    return end;
}

// The last sample goes alone, because the de-click ramp starts on it.
int SegmentEnvelope::renderDelay(const Block& block, int first, int end) {
    // Given room, a delay of 100 samples is written as 99 and then 1. That last one ends the
    // stage, so the ramp is set up before render applies the de-click to it. Meanwhile the output
    // holds its level instead of dropping to 0.
    const int count = std::clamp(lengthOf(stage_) - position_ - 1, 1, end - first);
    std::ranges::fill(block.room(first, first + count), level_);
    position_ += count;
    if (position_ >= lengthOf(stage_)) {
        envStageRestart(level_, block.params.attackCurve);
        block.timing.declick().startAfterDelay(level_, block.sampleRate);
    }
    return first + count;
}

int SegmentEnvelope::renderAttack(const Block& block, int first, int end) {
    const std::span<float> samples = renderCurve(block.room(first, end), block.params.attackCurve);
    if (curveEnded()) enter(block.params.holdSamples > 0 ? EnvelopeStage::Hold : EnvelopeStage::Decay);
    return first + static_cast<int>(samples.size());
}

int SegmentEnvelope::renderHold(const Block& block, int first, int end) {
    const int count = std::clamp(lengthOf(stage_) - position_, 1, end - first);
    std::ranges::fill(block.room(first, first + count), 1.0f);
    position_ += count;
    if (position_ >= lengthOf(stage_)) enter(EnvelopeStage::Decay);
    return first + count;
}

int SegmentEnvelope::renderDecay(const Block& block, int first, int end) {
    const std::span<float> samples = renderCurve(block.room(first, end), block.params.decayCurve);
    end = first + static_cast<int>(samples.size());
    // Maps 0..1 onto the way from full level to the sustain, which may be gliding: halfway to 0.4
    // is 1 + 0.5 * -0.6 = 0.7.
    for (int i = first; i < end; ++i) block.out[i] = 1.0f + block.out[i] * (block.sustain[i] - 1.0f);
    if (block.sustain[first] <= 0.0f) landSoftly(samples, kLandingShare);
    if (!curveEnded()) return end;

    if (block.loops()) {
        envStageRestart(block.sustain[end - 1], block.params.attackCurve);
    } else {
        enter(EnvelopeStage::Sustain);
        block.timing.endOneShot();
    }
    return end;
}

int SegmentEnvelope::renderSustain(const Block& block, int first, int end) {
    // The key can be up while the gate is still open, since render itself releases only on a
    // closed gate. One sample of sustain is then written, and the release or the looped attack
    // sets out from it.
    const bool leaves = block.loops() || !block.timing.keyDown();
    if (leaves) end = first + 1;
    std::copy(block.sustain.begin() + first, block.sustain.begin() + end, block.out.begin() + first);

    if (block.loops()) {
        envStageRestart(block.sustain[first], block.params.attackCurve);
    } else if (leaves) {
        block.timing.endOneShot();
        startRelease(block.sustain[first]);
    }
    return end;
}

int SegmentEnvelope::renderRelease(const Block& block, int first, int end) {
    const std::span<float> samples = renderCurve(block.room(first, end), block.params.releaseCurve);
    const float from = releaseLevel_;
    for (float& sample : samples) sample = (1.0f - sample) * from;
    // The landing covers the last tenth of the fall from any starting level; the threshold keeps
    // the reciprocal of its height finite.
    if (from > 1e-20f) landSoftly(samples, kLandingShare * from);
    if (curveEnded()) enter(EnvelopeStage::Idle);
    return first + static_cast<int>(samples.size());
}

// The running stage's way from 0 to 1, both ends included, as far as there is room. Returns the samples written.
std::span<float> SegmentEnvelope::renderCurve(std::span<float> room, float curve) {
    const int length = lengthOf(stage_);
    // Both ends count, so a straight curve of length 4 gives five samples: 0, 0.25, 0.5, 0.75 and
    // 1.
    const int count = std::clamp(length + 1 - position_, 1, static_cast<int>(room.size()));
    const float exponent = kSteepness * curve;
    const bool straight = std::abs(exponent) < kStraight;
    const float scale = straight ? 1.0f : 1.0f / expMinusOne(exponent);
    const float step = 1.0f / static_cast<float>(length);

    // Whole lanes are stored and can run past `count`, so writing straight into the room could
    // overwrite what lies behind it.
    Block64 values;
    for (int i = 0; i < count; i += kLanes) {
        const Float4 position = laneIndexes(position_ + i) * step;
        store(&values[i], clampTo(straight ? position : expMinusOne(position * exponent) * scale, 0.0f, 1.0f));
    }
    position_ += count;
    // Rounding could leave the end just short of 1, and a release would then stop above 0.
    if (curveEnded()) values[count - 1] = 1.0f;
    std::copy_n(values.begin(), count, room.begin());
    return room.first(count);
}

EnvelopeDisplay SegmentEnvelope::display(float level) const {
    // A stage with no distance to cover, such as a decay to a sustain of 1, counts as complete.
    const auto share = [](float part, float whole) { return whole > 1e-6f ? part / whole : 1.0f; };
    switch (stage_) {
        case EnvelopeStage::Delay:
        case EnvelopeStage::Hold:
            return {level, stage_, share(static_cast<float>(position_), static_cast<float>(lengthOf(stage_)))};
        case EnvelopeStage::Attack: return {level, stage_, level};
        case EnvelopeStage::Decay: return {level, stage_, share(1.0f - level, 1.0f - sustainSmoothed_)};
        case EnvelopeStage::Sustain: return {level, stage_, 1.0f};
        case EnvelopeStage::Release: return {level, stage_, share(releaseLevel_ - level, releaseLevel_)};
        case EnvelopeStage::Idle: break;
    }
    return {level, stage_, 0.0f};
}

}  // namespace virela

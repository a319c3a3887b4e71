/*
 * Renders an envelope whose stages are one-pole glides, aimed a little past their goals so that
 * they arrive in finite time. The order within a sample is trigger, repeat and gate, delay, stage
 * step, hold, then curve, and the de-click ramp comes last. The core value stays unbent and
 * decides when a stage ends; the curves shape only the output. While nothing moves, one value
 * fills the samples up to the next event.
 */
#include "voice/envelope/OnePoleEnvelope.h"

#include <algorithm>
#include <cmath>

#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// The share of a stage's span by which it aims too far. An attack from 0 aims at 1.1 and so
// crosses 1 after about 0.38 of its set time.
constexpr float kOvershoot = 0.1f;

// The floor avoids a division by zero; at 48 kHz it limits the rate to about 0.65.
float rateOf(float seconds, float sampleRate) { return kTwoPi / (sampleRate * std::max(seconds, 0.0002f)); }

float raised(float fraction, float power) {
    // The clamp comes before the power, because a value may overshoot its goal and make the
    // fraction negative or more than 1.
    return power == 1.0f ? clamp01(fraction) : fastPow(clamp01(fraction), power);
}

}  // namespace

// Runs from about 0.09 at curve -1 to about 11 at curve 1. Exactly 1 means straight, which the
// callers test for to skip the power.
float curvePower(float curve) { return curve == 0.0f ? 1.0f : std::exp(2.4f * std::clamp(curve, -1.0f, 1.0f)); }

float curvePowerRemap(float value, float from, float to, float power) {
    if (power == 1.0f || std::abs(to - from) < 1e-9f) return value;
    // Both ends stay put and only the way between them bends: from 1 to 0.5 with power 2, a value
    // of 0.75 is halfway, becomes a quarter, and gives 0.875.
    return blend(from, to, raised((value - from) / (to - from), power));
}

void OnePoleEnvelope::render(Block64& out, const EnvelopeEvents& events, EnvelopeTiming& timing,
                             const EnvelopeParams& params, float sampleRate) {
    const Powers powers{curvePower(params.attackCurve), curvePower(params.decayCurve), curvePower(params.releaseCurve)};
    for (int i = 0; i < kBlockSize;) {
        // Has to come before `follow`, which must see the new note's delay to hold back a repeat.
        if (events.triggersAt(i)) trigger(params);
        if (timing.follow(events, i, params.triggerMode, delay_.running())) {
            restartAttack();
            timing.declick().startAtRepeat(lastOutput_, sampleRate);
        }

        const bool gate = passDelay(timing, sampleRate);
        if (gate || core_.stage != EnvelopeStage::Idle)
            step(gate, params, sampleRate);
        else
            core_.lastGate = false;
        // Comes after the step, so that a decay entered on this very sample is pinned before it is
        // heard.
        hold(timing.isOpen(), params.holdSamples);
        lastOutput_ = bend(powers, params.sustain);
        if (core_.stage == EnvelopeStage::Sustain) {
            timing.endOneShot();
            // A loop restarts by making the held gate look like a new edge on the next sample.
            if (params.loops() && timing.keyDown()) core_.lastGate = false;
        }

        // Skipping is possible because the samples up to the next event hold no trigger, repeat or
        // gate change for `follow` to take in.
        const int end = rests(timing) ? events.nextAfter(i) : i + 1;
        const std::span<float> samples(out.data() + i, out.data() + end);
        std::ranges::fill(samples, lastOutput_);
        timing.declick().apply(samples);
        i = end;
    }
}

void OnePoleEnvelope::trigger(const EnvelopeParams& params) {
    // Set before `restartAttack`, which asks whether a delay is running.
    delay_ = {params.delaySamples, params.delaySamples};
    restartAttack();
}

// The next sample with an open gate then finds a rising edge.
void OnePoleEnvelope::restartAttack() {
    // During a delay the stages see a closed gate, and an envelope still sounding must notice that
    // falling edge to go into its release. Clearing the memory would hide it.
    if (!delay_.running()) core_.lastGate = false;
    hold_ = {};
    holdSpent_ = false;
}

// Nothing will change until the gate does.
bool OnePoleEnvelope::rests(const EnvelopeTiming& timing) const {
    // An open idle envelope may be counting down its delay, and a sustain with `lastGate` cleared
    // is about to loop, so neither may be skipped.
    if (core_.stage == EnvelopeStage::Idle) return !timing.isOpen();
    return core_.stage == EnvelopeStage::Sustain && core_.lastGate && timing.keyDown() && !hold_.running();
}

// The gate as the stages see it. A note that is released skips the rest of its delay.
bool OnePoleEnvelope::passDelay(EnvelopeTiming& timing, float sampleRate) {
    if (!timing.isOpen()) delay_.left = 0;
    if (!delay_.running()) return timing.isOpen();
    if (--delay_.left > 0) return false;
    timing.declick().startAfterDelay(lastOutput_, sampleRate);
    return true;
}

void OnePoleEnvelope::step(bool gate, const EnvelopeParams& params, float sampleRate) {
    // A gate edge goes before an arrival, so a key released just as the attack peaks goes straight
    // to the release.
    if (gate != core_.lastGate) {
        enter(gate ? EnvelopeStage::Attack : EnvelopeStage::Release, params, sampleRate);
    } else if (hasArrived(params)) {
        const EnvelopeStage stage = core_.stage;
        enter(stage == EnvelopeStage::Attack  ? EnvelopeStage::Decay
              : stage == EnvelopeStage::Decay ? EnvelopeStage::Sustain
                                              : EnvelopeStage::Idle,
              params, sampleRate);
    }
    // `hasArrived` compares these two on the next sample to see whether the goal lies between
    // them.
    core_.previous = core_.value;
    core_.value = blend(core_.value, core_.overshoot, core_.rate);
    core_.lastGate = gate;
}

// A stage ends by crossing its goal. One that has no way to go would never do so, and must not keep a note alive.
bool OnePoleEnvelope::hasArrived(const EnvelopeParams& params) const {
    const bool crossed = (core_.previous > core_.target) != (core_.value > core_.target);
    switch (core_.stage) {
        case EnvelopeStage::Attack: return crossed || core_.value > core_.target;
        case EnvelopeStage::Decay: {
            // With sustain at 1, goal and overshoot are both 1 and the decay has nothing to cross,
            // so a one-shot would stay latched. A step too small to change the float counts as
            // stalled too.
            const bool stalled = core_.target >= 1.0f || blend(core_.value, core_.overshoot, core_.rate) == core_.value;
            return !hold_.running() && (crossed || (stalled && params.triggerMode == TriggerMode::OneShot));
        }
        case EnvelopeStage::Release: return crossed || core_.value <= 0.0f;
        default: return false;
    }
}

void OnePoleEnvelope::enter(EnvelopeStage stage, const EnvelopeParams& params, float sampleRate) {
    const auto aim = [&](float from, float to, float rate) {
        core_.target = to;
        core_.overshoot = to + kOvershoot * (to - from);
        core_.rate = rate;
    };
    // Must read the stage before it is overwritten. Both the heard and the unbent level are kept,
    // as `bend` needs their relation.
    if (stage == EnvelopeStage::Release && core_.stage != stage) {
        releaseOutput_ = lastOutput_;
        releaseValue_ = core_.value;
    }
    core_.stage = stage;
    switch (stage) {
        // `from` only sets the overshoot; the value is left alone, so a retriggered attack rises
        // from the present level.
        case EnvelopeStage::Attack: return aim(0.0f, 1.0f, rateOf(params.attack, sampleRate));
        case EnvelopeStage::Decay: return aim(1.0f, params.sustain, rateOf(params.decay, sampleRate));
        case EnvelopeStage::Release: return aim(params.sustain, 0.0f, rateOf(params.release, sampleRate));
        default:
            core_.value = stage == EnvelopeStage::Sustain ? params.sustain : 0.0f;
            return aim(core_.value, core_.value, 0.0f);
    }
}

// The hold pins the start of the decay at the peak.
void OnePoleEnvelope::hold(bool open, int holdSamples) {
    if (!open || core_.stage != EnvelopeStage::Decay) {
        hold_.left = 0;
        return;
    }
    if (!holdSpent_ && holdSamples > 0) {
        hold_ = {holdSamples, holdSamples};
        // One hold per attack: without this mark a finished hold would start again while the decay
        // lasts. `restartAttack` clears it.
        holdSpent_ = true;
    }
    if (!hold_.running()) return;
    --hold_.left;
    // Setting both values alike keeps the pinned samples from counting as a crossing.
    core_.value = core_.previous = 1.0f;
}

float OnePoleEnvelope::bend(const Powers& powers, float sustain) const {
    const float value = core_.value;
    switch (core_.stage) {
        case EnvelopeStage::Attack: return powers.attack == 1.0f ? value : raised(value, powers.attack);
        case EnvelopeStage::Decay: return curvePowerRemap(value, 1.0f, sustain, powers.decay);
        case EnvelopeStage::Release:
            // A release that cuts into a bent stage sets out from what was heard, rather than from the unbent value.
            if (releaseOutput_ != releaseValue_ && releaseValue_ > 1e-7f)
                return (1.0f - raised((releaseValue_ - value) / releaseValue_, powers.release)) * releaseOutput_;
            return curvePowerRemap(value, sustain, 0.0f, powers.release);
        default: return value;
    }
}

EnvelopeDisplay OnePoleEnvelope::display(float level, const EnvelopeParams& params) const {
    // Tested first, because an earlier note may still be releasing underneath the delay.
    if (delay_.running()) return {level, EnvelopeStage::Delay, delay_.progress()};
    if (hold_.running()) return {level, EnvelopeStage::Hold, hold_.progress()};
    const float decayDepth = 1.0f - params.sustain;
    switch (core_.stage) {
        case EnvelopeStage::Attack: return {level, core_.stage, level};
        case EnvelopeStage::Decay: return {level, core_.stage, decayDepth > 1e-6f ? (1.0f - level) / decayDepth : 0.0f};
        case EnvelopeStage::Sustain:
            // A loop's sustain is just the turning point to its next attack, so it shows as a
            // finished decay.
            return {level, params.triggerMode == TriggerMode::Loop ? EnvelopeStage::Decay : core_.stage, 1.0f};
        case EnvelopeStage::Release: return {level, core_.stage, 1.0f - level / std::max(1e-6f, params.sustain)};
        default: return {level, EnvelopeStage::Idle, 0.0f};
    }
}

}  // namespace virela

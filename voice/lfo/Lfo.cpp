/*
 * Turns a running phase into one modulation value per block. Both ticks first let the start delay
 * hold the phase; after it, the phase advances by the rate, copies a followed phase or is computed
 * from the song position. The value is then shaped, slewed, faded in and crossfaded, in that
 * order. The slew remembers the value ahead of both fades, while the fades start from the last
 * output.
 */
#include "voice/lfo/Lfo.h"

#include <algorithm>
#include <cmath>

#include "dsp/Block64.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr int kCyclesCounted = 60;
constexpr float kResetCrossfadeSeconds = 0.01f;

float blockSeconds(float sampleRate) { return kBlockSize / sampleRate; }

}  // namespace

float Lfo::tick(float rateHz, const LfoSettings& settings, float sampleRate) {
    if (holdDuringDelay(settings, sampleRate)) return output_;
    advance(rateHz, settings, sampleRate);
    return finishTick(rateHz, settings, false, sampleRate);
}

float Lfo::tickSynced(const LfoSync& sync, std::optional<double> songBeats, const LfoSettings& settings,
                      float sampleRate) {
    const auto rateHz = static_cast<float>(sync.rateHz());
    if (!songBeats) return tick(rateHz, settings, sampleRate);
    if (holdDuringDelay(settings, sampleRate)) return output_;

    // The position is taken at the end of the block, where a free-running phase also stands once
    // advance has added its step.
    const double beatsAtBlockEnd = *songBeats + kBlockSize / static_cast<double>(sampleRate) / sync.secondsPerBeat();
    moveTo(beatsAtBlockEnd / sync.beats());
    return finishTick(rateHz, settings, true, sampleRate);
}

void Lfo::restart(float phase) {
    phase_ = phase;
    cycles_ = 0;
    restartDelay();
}

void Lfo::startResetCrossfade(float sampleRate) {
    if (!hasOutput_) return;
    // Rounded up to whole blocks: if a block lasts 1.33 ms, 7.5 blocks become 8.
    const int blocks = std::max(1, saturateCast<int>(std::ceil(kResetCrossfadeSeconds / blockSeconds(sampleRate))));
    crossfade_ = {.from = output_, .left = blocks, .length = blocks};
}

// The phase stands still meanwhile, and so does a fade-in.
bool Lfo::holdDuringDelay(const LfoSettings& settings, float sampleRate) {
    if (settings.delaySeconds <= delayClock_) return false;
    delayClock_ += blockSeconds(sampleRate);
    inDelay_ = true;
    shaped_ = shapeValue(settings, false);
    // A fade still waiting on its trigger has no start value yet, so the plain shape goes out and
    // becomes that start value after the delay.
    emit(!fadeTrigger_ && fade_.running() ? fade_.scale(shaped_) : shaped_);
    return true;
}

void Lfo::advance(float rateHz, const LfoSettings& settings, float sampleRate) {
    if (followPhase_) {
        // The phase that it follows has moved on during the delay.
        if (inDelay_ && settings.delaySeconds > 0.0f) startResetCrossfade(sampleRate);
        phase_ = *followPhase_;
        return;
    }
    phase_ += kBlockSize * rateHz / sampleRate;
    // Adding the count carries the wrap into it: phase 1.02 in cycle 59 is position 60.02, which
    // leaves phase 0.02 in cycle 0.
    if (phase_ >= 1.0f) moveTo(static_cast<double>(phase_) + cycles_);
}

void Lfo::moveTo(double position) {
    const double whole = std::floor(position);
    // A fraction just under 1 can round up to 1 as a float, so it is capped at the largest float
    // below 1.
    phase_ = std::min(static_cast<float>(position - whole), 0x1.fffffep-1f);
    cycles_ = static_cast<int>(floorMod<std::int64_t>(saturateCast<std::int64_t>(whole), kCyclesCounted));
}

float Lfo::finishTick(float rateHz, const LfoSettings& settings, bool synced, float sampleRate) {
    inDelay_ = false;
    float value = shapeValue(settings, synced);
    if (settings.slew > 0.0f) {
        // The share of the distance covered in one block at full slew. Up to 2 Hz the time
        // constant is 125 ms; above that it shortens with the rate. Raising the share to the power
        // of the slew moves it smoothly from 1, no smoothing, down to this value.
        const float fullSlewStep = 1.0f - std::exp(-std::max(8.0f, 4.0f * rateHz) * blockSeconds(sampleRate));
        value = blend(shaped_, value, settings.slew < 1.0f ? std::pow(fullSlewStep, settings.slew) : fullSlewStep);
    }
    shaped_ = value;
    return applyAttackAndReset(value, settings.attackSeconds, sampleRate);
}

float Lfo::shapeValue(const LfoSettings& settings, bool synced) {
    float phase = phase_ + settings.phaseOffset + phaseBend_;
    phase -= std::floor(phase);
    if (!shapes_.anyDrawn()) return sideValue({nullptr, settings.pattern}, phase, synced);
    if (shapes_.morph >= 1.0f) return sideValue(shapes_.sides[kSideB], phase, synced);
    const float sideA = sideValue(shapes_.sides[kSideA], phase, synced);
    return shapes_.morph > 0.0f ? blend(sideA, sideValue(shapes_.sides[kSideB], phase, synced), shapes_.morph) : sideA;
}

float Lfo::sideValue(const LfoSideShapes::Side& side, float phase, bool synced) {
    if (side.shape) return lfoShapeValue(*side.shape, phase);
    return patterns_.patternValue(side.pattern, synced ? warpPhase(side.pattern, phase) : phase);
}

float Lfo::applyAttackAndReset(float value, float attackSeconds, float sampleRate) {
    if (fadeTrigger_) fade_ = {.from = hasOutput_ ? output_ : value, .length = attackSeconds};
    fadeTrigger_ = false;
    if (fade_.running()) {
        value = fade_.scale(value);
        fade_.elapsed += blockSeconds(sampleRate);
    }
    if (crossfade_.left > 0) {
        // Dividing by one more than the length skips both end points: two blocks leave 2/3 and
        // then 1/3 remaining, and the block after them plays the new value alone.
        const float remaining = static_cast<float>(crossfade_.left--) / static_cast<float>(crossfade_.length + 1);
        value = blend(crossfade_.from, value, raisedCosine(1.0f - remaining));
    }
    return emit(value);
}

float Lfo::emit(float value) {
    hasOutput_ = true;
    return output_ = value;
}

}  // namespace virela

/*
 * Writes pitch and gate lazily: an event first fills the block up to its offset with the values
 * that held before it, then changes them, and finishBlock fills the rest. Offsets therefore have
 * to rise within a block, since filled_ only moves forward until finishBlock resets it. The glide
 * ramp steps once per pitch sample and so carries on across events and blocks.
 */
#include "engine/notes/VoiceExpression.h"

#include <algorithm>
#include <utility>

namespace virela {

// A ramp holds its old value for one sample, moves in equal steps and lands exactly on its target.
float VoiceExpression::GlideRamp::next(float target) {
    // With length 4, a move from 60 to 64 gives 60, 61, 62, 63, 64.
    if (target != lastTarget) {
        lastTarget = target;
        countdown = length;
    }
    if (countdown < 0) return current;
    if (countdown == 0)
        current = target;
    else if (countdown == length)
        slope = (target - current) / static_cast<float>(length);
    else
        current += slope;
    --countdown;
    return current;
}

void VoiceExpression::setGlideLength(int samples) {
    glideLength_ = std::max(samples, 1);
    // After a note without glide the ramp keeps its length of 1 until the next noteOn.
    if (!noGlide_) ramp_.length = glideLength_;
}

void VoiceExpression::noteOn(const EngineEvent& event, bool glide) {
    fillUpTo(event.offset);
    noGlide_ = !glide;
    ramp_.length = glide ? glideLength_ : 1;
    // A voice's first note has no pitch to come from, so it starts at its own.
    if (!std::exchange(hasPitch_, true) && ramp_.length > 1)
        ramp_ = {.current = event.value, .lastTarget = event.value, .length = ramp_.length};
    take(event);
}

void VoiceExpression::retrigger(const EngineEvent& event) {
    // At offset 0 the block has no earlier sample to close, so sample 0 becomes the gap and the
    // note starts at sample 1.
    const int start = std::max(event.offset, 1);
    fillUpTo(start);
    gate_[start - 1] = 0.0f;
    take(event);
}

void VoiceExpression::noteOff(int offset) {
    fillUpTo(offset);
    close();
}

void VoiceExpression::finishBlock() {
    fillUpTo(kBlockSize);
    filled_ = 0;
}

void VoiceExpression::close() {
    key_ = 0;
    gateValue_ = 0.0f;
}

void VoiceExpression::forgetPitch() {
    noteTarget_ = 0.0f;
    hasPitch_ = false;
}

void VoiceExpression::take(const EngineEvent& event) {
    key_ = event.key;
    noteTarget_ = event.value;
    gateValue_ = event.velocity;
}

void VoiceExpression::fillUpTo(int end) {
    if (end <= filled_) return;
    // With the ramp at rest and no event in the block, stepping would write the same value
    // throughout.
    if (end - filled_ == kBlockSize && ramp_.restsAt(noteTarget_)) {
        gate_.fill(gateValue_);
        pitch_.fill(ramp_.current);
    } else {
        std::fill(gate_.begin() + filled_, gate_.begin() + end, gateValue_);
        for (int i = filled_; i < end; ++i) pitch_[i] = ramp_.next(noteTarget_);
    }
    filled_ = end;
}

}  // namespace virela

/*
 * Moves a value toward its target by a fixed share of the remaining distance per sample. Each
 * block method first asks whether a step would still change the value, and skips the loop if not.
 * They differ in how they end: at the value where rounding stalls it, or on the target itself.
 */
#include "dsp/Smoother.h"

#include "dsp/Math.h"

namespace virela {

void Smoother::setTime(float milliseconds, float sampleRate) {
    const bool smooths = milliseconds > 0.0f && sampleRate > 0.0f;
    coefficient = smooths ? onePoleCoefficient(milliseconds * 0.001f, sampleRate) : 1.0f;
}

void Smoother::process(Block64& out, float target) {
    if (restsAt(target)) return out.fill(value);
    Smoother running = *this;  // a local copy stays in registers, since `out` cannot alias it
    for (float& sample : out) sample = running.value = running.stepToward(target);
    value = running.value;
}

void Smoother::processSettling(Block64& out, float target) {
    if (restsAt(target)) return out.fill(value = target);
    Smoother running = *this;
    for (float& sample : out) {
        const float next = running.stepToward(target);
        // A step that changes nothing means that rounding has stalled the value, so it jumps the
        // last tiny gap.
        sample = running.value = next == running.value ? target : next;
    }
    value = running.value;
}

float Smoother::processLast(float target) {
    if (restsAt(target)) return value;
    for (int i = 0; i < kBlockSize; ++i) value = stepToward(target);
    return value;
}

double Smoother::renderBlockLast(double target) {
    const auto goal = static_cast<float>(target);
    if (!restsAt(goal)) return processLast(goal);
    // Closes the gap left by rounding, and the caller gets the double back without a trip through
    // float.
    value = goal;
    return target;
}

}  // namespace virela

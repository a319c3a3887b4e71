/*
 * Moves a motion lane from step to step and reports where it stands. Notes come in through
 * `noteTrigger` and advance the lane at once or by way of `delayed_`, while `run` drives free and
 * synced lanes block by block. These paths meet in `laneStepInfo`, which sets the position and
 * starts the glide of a tied step. `run` moves that glide on, and `read` turns position and glide
 * into a reading, with the values of the sides while the lane morphs.
 */
#include "engine/motion/MotionLane.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Saturate.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr double kTriggerGapSeconds = 0.02;  // the notes of a chord count as one trigger
constexpr double kLongestTriggerGlideSeconds = 4.0;
constexpr double kLongestDelayBeats = 8.0;

std::int64_t framesIn(double seconds, const BlockTime& time) {
    return saturateCast<std::int64_t>(seconds * time.sampleRate);
}

}  // namespace

void MotionLane::run(const BlockTime& time) {
    // Taken out even when the lane is off or no longer waits for notes, so that old advances are
    // dropped and do not fire later.
    const int due = delayed_.takeDue(time.sampleClock);
    if (settings_.timing.enabled && settings_.waitsForNotes())
        for (int i = 0; i < due; ++i) scheduleStep(time);

    // Comes before the free and synced steps, so that a glide they start begins this block at its
    // first value.
    advanceGlide();
    if (settings_.timing.enabled) {
        if (settings_.timing.runMode == LaneRunMode::Free) runFree(time);
        if (settings_.timing.runMode == LaneRunMode::TempoSync && time.playing) runSynced(time);
    }
    if (time.stopped) stop();
}

void MotionLane::noteTrigger(int key, const BlockTime& time) {
    if (!reactsTo(key)) return;
    // Measured from the last trigger that counted. At 48000 Hz the gap is 960 frames, so a note
    // 500 frames later is ignored and does not extend the gap.
    if (lastTriggerTime_ && time.sampleClock - *lastTriggerTime_ < framesIn(kTriggerGapSeconds, time)) return;
    lastTriggerTime_ = time.sampleClock;

    const std::int64_t delay = framesIn(60.0 / time.tempo * triggerDelayBeats(), time);
    if (delay > 0)
        delayed_.add(time.sampleClock + delay);
    else
        scheduleStep(time);
}

bool MotionLane::reactsTo(int key) const {
    if (!settings_.runs() || !settings_.waitsForNotes()) return false;
    const LaneTiming& timing = settings_.timing;
    // A set key is the only one that counts, in either mode. Without one, every key triggers a
    // `NoteTrigger` lane and none a `KeyTrigger` lane.
    return timing.triggerKey >= 0 ? key == timing.triggerKey : timing.runMode == LaneRunMode::NoteTrigger;
}

double MotionLane::triggerDelayBeats() const {
    if (settings_.delaySteps() <= 0) return 0.0;
    const double beats = settings_.timing.delay;
    // Shortens a long delay by whole steps: 3 beats times 4 would be 12, but only 2 steps fit into
    // 8 beats, which gives 6. The small addend keeps a quotient just under a whole number from
    // losing a step. `beats` is above 0 here, or `delaySteps` would have been 0.
    const double stepsThatFit = std::floor(kLongestDelayBeats / beats + 1e-6);
    return std::min<double>(stepsThatFit, settings_.delaySteps()) * beats;
}

void MotionLane::clearPendingLaneEvents() {
    // The next step is then step 0 and not the one after the current position.
    restart_ = true;
    delayed_.clear();
}

// A tie is expected to last as long as the step before it did.
void MotionLane::scheduleStep(const BlockTime& time) {
    if (settings_.length < 1) return;
    // The first step has no predecessor to measure, so it gets 0 frames and does not glide.
    const std::int64_t glideFrames =
        lastStepTime_ ? std::clamp(time.sampleClock - *lastStepTime_, framesIn(kTriggerGapSeconds, time),
                                   framesIn(kLongestTriggerGlideSeconds, time))
                      : 0;
    lastStepTime_ = time.sampleClock;
    laneStepInfo(std::exchange(restart_, false) ? 0 : (position_ + 1) % settings_.length, glideFrames);
}

void MotionLane::runFree(const BlockTime& time) {
    const double rate = settings_.timing.freeRate;
    const int length = settings_.length;
    const auto stepFrames = saturateRound<std::int64_t>(time.sampleRate / rate);

    // Without a beat to be late against, a delay shifts the lane by whole steps.
    if (const int delay = settings_.delaySteps(); delay != appliedDelayMul_ && length > 0) {
        // Undoes the shift applied before and applies the new one: at step 5 of 8, going from no
        // delay to 2 leads to step 3.
        laneStepInfo(floorMod(position_ + appliedDelayMul_ - delay, length), stepFrames);
        appliedDelayMul_ = delay;
    }

    phase_ += rate * kBlockSize / time.sampleRate;
    if (phase_ < 1.0) return;
    // Keeps the fraction so that the rate does not drift. A phase of 2.3 becomes 0.3 and still
    // moves the lane by one step.
    phase_ -= std::floor(phase_);
    if (length > 0) laneStepInfo((position_ + 1) % length, stepFrames);
}

void MotionLane::runSynced(const BlockTime& time) {
    if (settings_.length < 1) return;
    if (time.songBeats < 0.0) {
        position_ = 0;
        return;
    }
    const double stepBeats = settings_.stepBeats();
    const double delayBeats = settings_.delaySteps() * static_cast<double>(settings_.timing.delay);
    // Derived from the song position and not counted up, so the lane follows jumps and loops. At
    // beat 5.2 with a delay of 0.5 and steps of 0.5 beats, 9 steps have passed, which is step 1 of
    // 8.
    const auto stepsPlayed = saturateCast<std::int64_t>(std::floor((time.songBeats - delayBeats) / stepBeats));
    // A delay makes the count negative near the start of the song, and `floorMod` turns -1 into
    // step 7 of 8.
    position_ = static_cast<int>(floorMod<std::int64_t>(stepsPlayed, settings_.length));
    // Starting the same step again in each block would reset its glide.
    if (position_ == laneLastStep_) return;
    laneStepInfo(position_, saturateRound<std::int64_t>(settings_.syncedStepSeconds(time.tempo) * time.sampleRate));
}

void MotionLane::stop() {
    const LaneRunMode mode = settings_.timing.runMode;
    if (settings_.waitsForNotes()) clearPendingLaneEvents();
    // A `NoteTrigger` lane holds its step until the next trigger restarts it, and a free lane is
    // left alone.
    if (mode == LaneRunMode::KeyTrigger || mode == LaneRunMode::TempoSync) position_ = 0;
}

void MotionLane::laneStepInfo(int step, std::int64_t glideFrames) {
    position_ = laneLastStep_ = step;
    glide_.active = false;
    const LanePattern& pattern = settings_.pattern;
    if (pattern.count < 1) return;

    // While the lane morphs, its length may come from a side and exceed the user's own count.
    const int index = step % pattern.count;
    const float value = pattern.steps[index];
    glide_ = {.from = value, .to = value, .current = value, .length = glideFrames};
    if (value <= kSilentStep || glideFrames <= 0 || !pattern.ties[index]) return;

    // A tie into a step that is off heads for the value at which the lane does nothing.
    const float next = pattern.steps[(index + 1) % pattern.count];
    glide_.to = next > kSilentStep ? next : settings_.drivesMorph ? 0.0f : 0.5f;
    glide_.active = true;
}

void MotionLane::advanceGlide() {
    if (!glide_.active) return;
    glide_.elapsed += kBlockSize;
    const float progress = static_cast<float>(glide_.elapsed) / static_cast<float>(glide_.length);
    // Rests on the target once the expected length is over, since the step may last longer than
    // the one before.
    glide_.current = glide_.elapsed >= glide_.length ? glide_.to : blend(glide_.from, glide_.to, progress);
}

std::optional<LaneReading> MotionLane::read() const {
    if (!settings_.runs()) return std::nullopt;
    // The length may have shrunk since the step was taken: position 10 reads as step 2 of 8.
    const int step = position_ % settings_.length;
    LaneReading reading{.step = step, .on = settings_.isStepOn(step), .glides = glide_.active};
    if (glide_.length > 0)
        reading.phase = clamp01(static_cast<float>(glide_.elapsed) / static_cast<float>(glide_.length));

    if (settings_.morphs()) {
        // While morphing, the nearer side also has to tie the step, so a glide can switch on or
        // off in the middle of it.
        reading.glides &= settings_.isTied(step);
        reading.value = settings_.seqLaneStepValue(step, reading.glides ? reading.phase : 0.0f);
        reading.from = settings_.seqLaneStepValue(step);
        reading.to = settings_.seqLaneStepValue(step, 1.0f);
    } else {
        reading.value = reading.glides ? glide_.current : settings_.pattern.steps[step];
        reading.from = glide_.from;
        reading.to = glide_.to;
    }
    return reading;
}

}  // namespace virela

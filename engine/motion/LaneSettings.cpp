/*
 * Holds the motion lanes' settings and brings each value into its range before it is stored.
 * Timing values are single atomics that `timing` gathers into one struct. Steps and ties are
 * edited in the main thread's `pattern` and then published whole to the audio thread, so a count
 * never arrives without its steps. The `store` functions for steps, ties and target return false
 * when nothing changed.
 */
#include "engine/motion/LaneSettings.h"

#include <algorithm>

#include "base/Saturate.h"
#include "dsp/Math.h"

namespace virela {
namespace {

constexpr auto kMaxDelayBeats = static_cast<float>(kSyncDivisions.back().beats);

template <typename T>
std::span<const T> atMostOneLane(std::span<const T> values) {
    return values.first(std::min<std::size_t>(values.size(), kMaxLaneSteps));
}

}  // namespace

// Replaces a NaN before clamping, because a clamp lets it through. A step of 1.7 becomes 1.
float validLaneStep(float step) { return clamp01(finiteOr(step, 0.0f)); }
float validLaneRate(float stepsPerSecond) {
    return std::clamp(finiteOr(stepsPerSecond, LaneTiming{}.freeRate), kMinLaneRate, kMaxLaneRate);
}
float validLaneDelay(float beats) { return std::clamp(finiteOr(beats, 0.0f), 0.0f, kMaxDelayBeats); }

void LaneSettings::setEnabled(int lane, bool enabled) {
    if (isLane(lane)) lanes_[lane].enabled.store(enabled);
}

void LaneSettings::setTriggerKey(int lane, int key) {
    if (isLane(lane)) lanes_[lane].triggerKey.store(key);
}

void LaneSettings::setSeqRunMode(int lane, int mode) {
    // Clamped before the cast, so that no value outside the enum is stored: -3 gives the first
    // mode.
    if (isLane(lane)) lanes_[lane].runMode.store(static_cast<LaneRunMode>(std::clamp(mode, 0, kLaneRunModeCount - 1)));
}

void LaneSettings::setSeqSyncDiv(int lane, int division) {
    if (isLane(lane)) lanes_[lane].syncDiv.store(std::clamp(division, 0, kSyncDivisionCount - 1));
}

// Sets the rate that plays, which the morph also writes through here. The user's own rate is kept
// apart by `storeSeqFreeRate`, so that morphing does not overwrite it.
void LaneSettings::setSeqFreeRate(int lane, float rate) {
    if (isLane(lane)) lanes_[lane].freeRate.store(validLaneRate(rate));
}

void LaneSettings::storeSeqFreeRate(int lane, float rate) {
    if (isMorphLane(lane)) lanes_[lane].storedRate.store(validLaneRate(rate));
}

void LaneSettings::forgetStoredRate(int lane) {
    if (isMorphLane(lane)) lanes_[lane].storedRate.store(kNoStoredRate);
}

void LaneSettings::setSeqDelay(int lane, float beats, int multiplier) {
    if (!isLane(lane)) return;
    lanes_[lane].delay.store(validLaneDelay(beats));
    // A negative multiplier is kept: it moves a free or synced lane ahead, while a lane that waits
    // for notes treats it as no delay.
    lanes_[lane].delayMul.store(std::clamp(multiplier, -kMaxLaneDelayMul, kMaxLaneDelayMul));
}

bool LaneSettings::storeLaneSteps(int lane, std::span<const float> steps) {
    if (!isLane(lane)) return false;
    steps = atMostOneLane(steps);
    const auto count = static_cast<int>(steps.size());
    // Starts out as zeros, so that steps beyond the count are 0 and the comparison below sees no
    // leftovers of a longer pattern.
    std::array<float, kMaxLaneSteps> values{};
    std::ranges::transform(steps, values.begin(), validLaneStep);

    LanePattern& pattern = lanes_[lane].pattern;
    if (pattern.count == count && pattern.steps == values) return false;
    pattern.count = count;
    pattern.steps = values;
    lanes_[lane].playing.publish(pattern);
    return true;
}

bool LaneSettings::storeLaneTies(int lane, std::span<const bool> ties) {
    if (!isMorphLane(lane)) return false;
    // Ties have no count of their own: a list shorter than the lane unties the rest.
    std::array<bool, kMaxLaneSteps> flags{};
    std::ranges::copy(atMostOneLane(ties), flags.begin());

    LanePattern& pattern = lanes_[lane].pattern;
    if (pattern.ties == flags) return false;
    pattern.ties = flags;
    lanes_[lane].playing.publish(pattern);
    return true;
}

bool LaneSettings::storeLane1Target(int target) {
    const auto wanted = static_cast<LaneTarget>(std::clamp(target, 0, kLaneTargetCount - 1));
    // The exchange hands back the old target, so storing and comparing are one atomic step.
    return lane1Target_.exchange(wanted) != wanted;
}

// The index has to be a valid lane, as it is not checked here.
LaneTiming LaneSettings::timing(int index) const {
    const Lane& lane = lanes_[index];
    // Loaded once, so that the test and the value returned come from the same read. A negative
    // rate means that none is stored.
    const float storedRate = lane.storedRate.load();
    return {.enabled = lane.enabled.load(),
            .runMode = lane.runMode.load(),
            .freeRate = lane.freeRate.load(),
            .storedRate = storedRate >= 0.0f ? std::optional(storedRate) : std::nullopt,
            .syncDiv = lane.syncDiv.load(),
            .triggerKey = lane.triggerKey.load(),
            .delay = lane.delay.load(),
            .delayMul = lane.delayMul.load()};
}

}  // namespace virela

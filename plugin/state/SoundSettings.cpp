/*
 * Carries a sound's flags, lanes and parameter values between the engine and plain structures. The
 * capture functions read the engine into values, and the install functions write such values back
 * through its setters and lane settings. A loader installs flags and lanes, empties the spare
 * lane, sets its parameters and calls finishInstall last. Two small readers take the LFO switches
 * and the degree picks from JSON.
 */
#include "plugin/state/SoundSettings.h"

#include <algorithm>
#include <vector>

#include "engine/SynthEngine.h"
#include "plugin/state/ExactJson.h"
#include "plugin/state/StateJsonKeys.h"

namespace virela {
namespace {

void installLaneTiming(LaneSettings& settings, int lane, const LaneTiming& timing) {
    settings.setSeqRunMode(lane, static_cast<int>(timing.runMode));
    settings.setSeqSyncDiv(lane, timing.syncDiv);
    settings.setTriggerKey(lane, timing.triggerKey);
    settings.setSeqDelay(lane, timing.delay, timing.delayMul);
    // The stored rate is kept apart from the running free rate, so a lane that has one sets both.
    if (timing.storedRate) {
        settings.setSeqFreeRate(lane, *timing.storedRate);
        settings.storeSeqFreeRate(lane, *timing.storedRate);
    } else {
        // Otherwise the rate stored by the previous sound would remain with this lane.
        settings.forgetStoredRate(lane);
    }
    // Comes last, so a lane that is being switched on already has its new timing.
    settings.setEnabled(lane, timing.enabled);
}

}  // namespace

std::array<bool, kLfoCount> readLfoEnabled(const cJSON* uiState) {
    const auto enabled = [&](const char* key) {
        // Only a literal false switches an LFO off. A missing object, a missing member or the
        // number 0 leaves it on.
        return !cJSON_IsFalse(jsonMember(jsonMember(uiState, key), "enabled"));
    };
    return {enabled(kLfoKeys[0]), enabled(kLfoKeys[1])};
}

// Values are read one by one, so a change made during the loop may show in some of them and not in
// others.
ParamValues liveValues(const SynthEngine& engine) {
    ParamValues values{};
    for (int index = 0; index < kParamCount; ++index) values[index] = engine.getParam(index);
    return values;
}

// Each flag is a separate atomic load, so the result is not one common instant.
SoundFlags captureFlags(const SynthEngine& engine) {
    const EngineFlags& flags = engine.flags();
    return {.ratioLocked = flags.ratioLocked.load(),
            .filterLock = {flags.filterLock[0].load(), flags.filterLock[1].load()},
            .glideSmooth = flags.glideSmooth.load(),
            .envFeel = flags.envFeel.load(),
            .lfoEnabled = {flags.lfoEnabled[0].load(), flags.lfoEnabled[1].load()}};
}

// Counterpart of captureFlags. A new flag needs a line in both, or a load would leave the previous
// sound's value standing.
void applyPatchFlags(SynthEngine& engine, const SoundFlags& flags) {
    engine.setRatioLocked(flags.ratioLocked);
    for (int filter = 0; filter < kFilterCount; ++filter) engine.setFilterLock(filter, flags.filterLock[filter]);
    engine.setGlideSmooth(flags.glideSmooth);
    engine.setEnvFeel(flags.envFeel);
    for (int lfo = 0; lfo < kLfoCount; ++lfo) engine.setLfoEnabled(lfo, flags.lfoEnabled[lfo]);
}

// Covers the morph lanes only; the spare lane is not part of MotionLanes. The result holds what
// the engine has at the time of the call, so a loader that needs the old lanes captures them
// before installing.
MotionLanes captureLanes(SynthEngine& engine) {
    const LaneSettings& settings = engine.lanes();
    MotionLanes captured;
    for (int lane = 0; lane < kMorphLaneCount; ++lane)
        captured.lanes[lane] = {settings.pattern(lane), settings.timing(lane)};
    captured.lane1Target = settings.lane1Target();
    captured.ratioAbsolute = settings.ratioModes().absolute.load();
    captured.rankEncoded = settings.ratioModes().rankEncoded.load();
    captured.absDegrees = settings.ratioModes().absDegrees.load();
    return captured;
}

void installLanesFromPatch(SynthEngine& engine, const MotionLanes& lanes) {
    LaneSettings& settings = engine.lanes();
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        const LanePattern& pattern = lanes.lanes[lane].pattern;
        // Only the first count steps are handed over, so count must not exceed the array. The ties
        // go over as the whole array.
        engine.setLaneSteps(lane, std::span(pattern.steps).first(static_cast<std::size_t>(pattern.count)));
        engine.setLaneTies(lane, pattern.ties);
        installLaneTiming(settings, lane, lanes.lanes[lane].timing);
    }
    settings.storeLane1Target(static_cast<int>(lanes.lane1Target));
    settings.ratioModes().absolute.store(lanes.ratioAbsolute);
    settings.ratioModes().rankEncoded.store(lanes.rankEncoded);
    settings.ratioModes().absDegrees.store(lanes.absDegrees);
}

// installLanesFromPatch does not reach this lane, so without this call its old steps would play on
// in the new sound.
void clearSpareLane(SynthEngine& engine) {
    constexpr int kSpareLane = kLaneCount - 1;
    engine.setLaneSteps(kSpareLane, {});
    engine.lanes().setEnabled(kSpareLane, false);
}

// The pick is an array whose second element may be missing: [4] reads as 4 and 0. A following [4,
// 0] is then a duplicate and is dropped, and the first occurrence keeps its place.
void addDegreePick(const cJSON& pick, std::vector<DegreePick>& picks) {
    const cJSON* octave = pick.child ? pick.child->next : nullptr;
    const DegreePick read{jsonInteger(pick.child), cJSON_IsNumber(octave) ? jsonInteger(octave) : 0};
    if (std::ranges::count(picks, read) == 0) picks.push_back(read);
}

// Call it after the last setting. It also drops marks that were made while the values went in,
// which clearing them only at the start would leave behind.
void finishInstall(SynthEngine& engine) {
    engine.snapshots().clearMarks();
    engine.markDiscontinuity();
    engine.advanceLoadEpoch();
}

}  // namespace virela

#pragma once

#include <array>
#include <optional>
#include <span>

#include "base/Atomics.h"
#include "base/TripleBuffer.h"
#include "model/Lanes.h"

namespace virela {

inline constexpr int kRatioLane = 0;   // "motion 1"
inline constexpr int kTargetLane = 1;  // "motion 2"
inline constexpr int kNoTriggerKey = -1;

// The steps of a lane, which change together. Steps beyond the count are 0.
struct LanePattern {
    int count = 0;
    std::array<float, kMaxLaneSteps> steps{};
    std::array<bool, kMaxLaneSteps> ties{};
};

// How a lane is set to run.
struct LaneTiming {
    bool enabled = false;
    LaneRunMode runMode = LaneRunMode::NoteTrigger;
    float freeRate = 1.0f;            // steps per second; the morph moves it
    std::optional<float> storedRate;  // the rate that the user set
    int syncDiv = kDefaultSyncDivision;
    int triggerKey = kNoTriggerKey;
    float delay = 0.0f;  // beats
    int delayMul = 1;
};

// How the ratio lane turns a step into a ratio.
struct RatioLaneModes {
    Shared<bool> absolute;
    Shared<bool> rankEncoded;
    Shared<bool> absDegrees;
};

// Into their ranges, and to their defaults when they are not finite.
float validLaneStep(float step);
float validLaneRate(float stepsPerSecond);
float validLaneDelay(float beats);

// The motion lanes as the user set them. The main thread writes, under the plug-in's state mutex for steps and ties,
// and both threads read. Setters clamp their value and ignore a lane that does not exist or lacks the setting.
class LaneSettings {
public:
    void setEnabled(int lane, bool enabled);
    void setTriggerKey(int lane, int key);
    void setSeqRunMode(int lane, int mode);
    void setSeqSyncDiv(int lane, int division);
    void setSeqFreeRate(int lane, float rate);
    void storeSeqFreeRate(int lane, float rate);
    void forgetStoredRate(int lane);
    void setSeqDelay(int lane, float beats, int multiplier);

    // These three say whether anything changed. `SynthEngine` has the forms that also keep the snapshots in step.
    bool storeLaneSteps(int lane, std::span<const float> steps);
    bool storeLaneTies(int lane, std::span<const bool> ties);
    bool storeLane1Target(int target);

    RatioLaneModes& ratioModes() { return ratioModes_; }
    const RatioLaneModes& ratioModes() const { return ratioModes_; }

    // Drops the delayed advances of both lanes before the next note or block.
    void requestClear() { clearRequest_.raise(); }

    // Main thread: whether a lane's steps were stored directly since the last snapshot install.
    bool laneLive(int lane) const { return laneLive_[lane]; }
    void setLaneLive(int lane, bool live) { laneLive_[lane] = live; }

    const LanePattern& pattern(int lane) const { return lanes_[lane].pattern; }  // main thread
    LaneTiming timing(int index) const;
    LaneTarget lane1Target() const { return lane1Target_.load(); }

    // Audio thread.
    LanePattern playingPattern(int lane) { return lanes_[lane].playing.latest(); }
    bool takeClearRequest() { return clearRequest_.take(); }

private:
    static constexpr float kNoStoredRate = -1.0f;
    static constexpr LaneTiming kDefaults{};

    struct Lane {
        Shared<bool> enabled{kDefaults.enabled};
        Shared<LaneRunMode> runMode{kDefaults.runMode};
        Shared<float> freeRate{kDefaults.freeRate};
        Shared<float> storedRate{kNoStoredRate};
        Shared<int> syncDiv{kDefaults.syncDiv};
        Shared<int> triggerKey{kDefaults.triggerKey};
        Shared<float> delay{kDefaults.delay};
        Shared<int> delayMul{kDefaults.delayMul};
        LanePattern pattern;
        TripleBuffer<LanePattern> playing;
    };

    std::array<Lane, kLaneCount> lanes_;
    Shared<LaneTarget> lane1Target_{LaneTarget::Fm};
    RatioLaneModes ratioModes_;
    Mark clearRequest_;
    std::array<bool, kMorphLaneCount> laneLive_{};
};

constexpr bool isLane(int lane) { return lane >= 0 && lane < kLaneCount; }
constexpr bool isMorphLane(int lane) { return lane >= 0 && lane < kMorphLaneCount; }

}  // namespace virela

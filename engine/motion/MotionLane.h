#pragma once

#include <cstdint>
#include <optional>

#include "engine/motion/DelayedAdvances.h"
#include "engine/motion/EffectiveLane.h"
#include "engine/motion/Transport.h"
#include "voice/BlockInputs.h"

namespace virela {

// What a running lane plays in one block.
struct LaneReading {
    int step = 0;
    bool on = false;
    float value = 0.0f;  // 0..1
    bool glides = false;
    float phase = 0.0f;  // how far the glide has come
    float from = 0.0f, to = 0.0f;
};

// The playhead of one motion lane. Audio thread.
class MotionLane {
public:
    void configure(const EffectiveLane& settings) { settings_ = settings; }
    const EffectiveLane& settings() const { return settings_; }

    void run(const BlockTime& time);
    void noteTrigger(int key, const BlockTime& time);

    // Drops the delayed advances; the next note starts the lane from its first step.
    void clearPendingLaneEvents();

    int position() const { return position_; }
    double freePhase() const { return phase_; }
    const TieGlide& glide() const { return glide_; }
    bool laneAwaitingTrigger() const { return restart_ && settings_.waitsForNotes(); }

    // Empty while the lane does not run.
    std::optional<LaneReading> read() const;

private:
    bool reactsTo(int key) const;
    double triggerDelayBeats() const;
    void scheduleStep(const BlockTime& time);
    void runFree(const BlockTime& time);
    void runSynced(const BlockTime& time);
    void stop();
    void laneStepInfo(int step, std::int64_t glideFrames);
    void advanceGlide();

    EffectiveLane settings_;
    int position_ = 0;
    int laneLastStep_ = -1;
    double phase_ = 0.0;  // of the current step, in free mode
    int appliedDelayMul_ = 0;
    TieGlide glide_;

    bool restart_ = true;
    std::optional<std::int64_t> lastTriggerTime_;
    std::optional<std::int64_t> lastStepTime_;
    DelayedAdvances delayed_;
};

}  // namespace virela

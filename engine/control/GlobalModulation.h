#pragma once

#include <optional>

#include "engine/control/EngineRouting.h"
#include "engine/control/FrontLanes.h"
#include "engine/control/GlobalValues.h"
#include "engine/control/RatioSteps.h"
#include "engine/morph/MorphFader.h"
#include "engine/motion/LaneValueGlide.h"
#include "engine/motion/MotionSeq.h"
#include "voice/BlockInputs.h"

namespace virela {

// The modulation that all voices share: it leads the LFOs and the lanes to the sections' values once per block, and
// tells the voices what is left for them. Audio thread.
class GlobalModulation {
public:
    GlobalModulation(BlockInputs& inputs, const MotionSeq& motion, MorphFader& fader);

    void prepare(float sampleRate) { frontLanes_.prepare(sampleRate); }

    // The sides were replaced, so the lanes' values may jump.
    void restartLaneGlides();

    // After the lanes and the LFOs have run.
    void run(const BlockTime& time, int degreeCount, double faderPosition);

    const GlobalValues& values() const { return values_; }
    const EngineRouting& routing() const { return routing_; }
    const RatioSteps::Result& ratio() const { return ratio_; }
    bool motion2Active() const { return motion2Active_; }

    // Empty while no slot moves the shape.
    std::optional<float> modulatedShape() const;

private:
    void runRatioLane(int degreeCount);
    void runTargetLane(const BlockTime& time, double faderPosition);
    void applyLaneCables();
    void publishLane(int index, const std::optional<LaneReading>& reading);
    VoiceLaneInputs voiceLane(const LaneReading& reading, const BlockTime& time) const;

    BlockInputs& inputs_;
    const MotionSeq& motion_;
    MorphFader& fader_;

    FrontLanes frontLanes_;
    EngineRouting routing_;
    GlobalValues values_;
    RatioSteps ratioSteps_;
    RatioSteps::Result ratio_{1.0};
    LaneValueGlide targetLaneGlide_;
    bool motion2Active_ = false;
};

}  // namespace virela

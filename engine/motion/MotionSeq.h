#pragma once

#include <array>

#include "engine/morph/Morph.h"
#include "engine/motion/LaneSettings.h"
#include "engine/motion/MotionLane.h"
#include "model/UiFeed.h"

namespace virela {

// Runs the motion lanes by their settings, the morph, the transport and the notes. Audio thread.
class MotionSeq {
public:
    MotionSeq(LaneSettings& settings, const Morph& morph) : settings_(settings), morph_(morph) {}

    void run(const BlockTime& time);
    void noteTrigger(int key, const BlockTime& time);

    const MotionLane& lane(int index) const { return lanes_[index]; }
    const RatioLaneModes& ratioModes() const { return settings_.ratioModes(); }

    void fillFeed(FeedFrame& frame) const;

private:
    void takeInSettings();

    LaneSettings& settings_;
    const Morph& morph_;
    std::array<MotionLane, kLaneCount> lanes_;
};

}  // namespace virela

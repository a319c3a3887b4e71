/*
 * Runs the motion lanes on settings resolved afresh at each entry: run and noteTrigger both take
 * them in before they touch a lane, so a note acts on current values even when it comes ahead of
 * the block's run.
 */
#include "engine/motion/MotionSeq.h"

namespace virela {

void MotionSeq::run(const BlockTime& time) {
    takeInSettings();
    for (MotionLane& lane : lanes_) lane.run(time);
}

void MotionSeq::noteTrigger(int key, const BlockTime& time) {
    takeInSettings();
    for (int i = 0; i < kMorphLaneCount; ++i) lanes_[i].noteTrigger(key, time);
}

void MotionSeq::takeInSettings() {
    if (settings_.takeClearRequest())
        for (MotionLane& lane : lanes_) lane.clearPendingLaneEvents();
    for (int i = 0; i < kLaneCount; ++i) lanes_[i].configure(resolveLane(i, settings_, morph_));
}

void MotionSeq::fillFeed(FeedFrame& frame) const {
    for (int i = 0; i < kLaneCount; ++i) {
        frame.lanePosition[i] = lanes_[i].position();
        frame.laneRunMode[i] = settings_.timing(i).runMode;
    }
    for (int i = 0; i < kMorphLaneCount; ++i) {
        const EffectiveLane& lane = lanes_[i].settings();
        frame.laneShown[i] = lane.morphs();
        // A lane that does not morph reports no steps, so the loop below leaves its laneSteps as
        // they were.
        frame.laneStepCount[i] = lane.morphs() ? lane.pattern.count : 0;
        for (int step = 0; step < frame.laneStepCount[i]; ++step)
            frame.laneSteps[i][step] = lane.seqLaneStepValue(step);
    }
}

}  // namespace virela

/*
 * Tracks the source chosen for each section and fades from the old one to the new one over about
 * 10 ms. `prepare` sets the fade step and makes the next `update` adopt the sources without a
 * fade.
 */
#include "engine/control/FrontLanes.h"

#include <algorithm>

#include "base/Saturate.h"
#include "dsp/Math.h"
#include "voice/stage/Sections.h"

namespace virela {
namespace {

constexpr float kFadeSeconds = 0.01f;

// Envelopes differ from voice to voice, so they count for nothing here.
float lfoShare(SectionSource source, const ModulationInputs& modulation) {
    return isEnvelope(source) ? 0.0f : modulation.lfos[static_cast<int>(source)].now;
}

}  // namespace

void FrontLanes::prepare(float sampleRate) {
    // The lower limit of 1 lets a block longer than the fade complete it in a single step.
    fadePerBlock_ = 1.0f / std::max(sampleRate * kFadeSeconds / kBlockSize, 1.0f);
    started_ = false;
}

void FrontLanes::update(const ParamValues& applied, ModulationInputs& modulation) {
    for (const Section section : kAll<Section>) {
        FrontLane& lane = modulation.frontLanes[section];
        const SectionSource source = nearestChoice(applied[kSections[section].laneSource], SectionSource::Env2);
        if (!started_) lane = {.source = source, .previousSource = source};
        followSource(lane, source);
        lane.value = blend(lfoShare(lane.previousSource, modulation), lfoShare(source, modulation), lane.fade);
    }
    started_ = true;
}

void FrontLanes::followSource(FrontLane& lane, SectionSource source) const {
    // A change during a fade starts again from the source that was being faded to, not from the
    // blend reached so far.
    if (source != lane.source) lane = {.source = source, .previousSource = lane.source, .fade = 0.0f};
    lane.fadeAtBlockStart = lane.fade;
    lane.fade = std::min(lane.fade + fadePerBlock_, 1.0f);
    // The equality is reliable because `std::min` returns exactly 1 at the end.
    if (lane.fade == 1.0f) lane.previousSource = source;
}

}  // namespace virela

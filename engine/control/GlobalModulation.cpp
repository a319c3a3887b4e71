/*
 * Works out the modulation that is the same for all voices, starting from the applied parameter
 * values. The routes are read and sorted first, then the sums of the slots are added to the
 * sections, then the ratio lane sets the ratio, and last the target lane adds its cables and moves
 * the morph fader. The LFOs must have run for the block, because the front lanes and the routing
 * read them. The finished values go to the controls only at the end, when both lanes have had
 * their say.
 */
#include "engine/control/GlobalModulation.h"

#include <cmath>
#include <utility>

#include "dsp/Math.h"

namespace virela {

GlobalModulation::GlobalModulation(BlockInputs& inputs, const MotionSeq& motion, MorphFader& fader)
    : inputs_(inputs), motion_(motion), fader_(fader) {}

void GlobalModulation::restartLaneGlides() {
    ratioSteps_.restartGlide();
    targetLaneGlide_.reset();
}

void GlobalModulation::run(const BlockTime& time, int degreeCount, double faderPosition) {
    const ParamValues& applied = *inputs_.applied;
    ModulationInputs& modulation = inputs_.modulation;
    frontLanes_.update(applied, modulation);
    // The sorting in the next step reads these routes, so they have to be up to date by then.
    modulation.routes = readModRoutes(VoiceParams(applied));
    routing_ = classifySlots(modulation, inputs_.morph.sideB);

    values_ = GlobalValues(applied);
    for (const Section section : kAll<Section>)
        if (const std::optional<float> amount = routing_.globalMod[section]) values_.modulate(section, *amount);
    runRatioLane(degreeCount);
    runTargetLane(time, faderPosition);

    inputs_.controls.modulated = values_.all();
    inputs_.controls.ratioStepsAbsolute = ratio_.absolute;
}

std::optional<float> GlobalModulation::modulatedShape() const {
    // The test is for a contribution, not for its size, so slots that sum to 0 still return a
    // value.
    if (!routing_.globalMod[Section::Shape]) return std::nullopt;
    return static_cast<float>(values_[Section::Shape]);
}

void GlobalModulation::runRatioLane(int degreeCount) {
    // Publishing comes first because the display values below use the lane's output from this
    // block.
    publishLane(kRatioLane, motion_.lane(kRatioLane).read());
    ratio_ =
        ratioSteps_.apply(values_[Section::Ratio], routing_.ratioStepsAmount, motion_, inputs_.tuning, degreeCount);
    // The steps start from the ratio that the slots have already modulated, and their result
    // replaces it.
    values_.setRatio(ratio_.ratio);

    const ModulationInputs& modulation = inputs_.modulation;
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        SlotEngineDisplay& display = routing_.slots[slot];
        if (!display.ratioSteps) continue;
        display.wholeApplied = true;
        display.value = modulation.routes[slot].amount * modulation.lanes[kRatioLane].now.output;
    }
}

void GlobalModulation::runTargetLane(const BlockTime& time, double faderPosition) {
    const MotionLane& lane = motion_.lane(kTargetLane);
    std::optional<LaneReading> reading = lane.read();
    // Only a lane that morphs glides here. In any other case the glide is reset, so that it does
    // not resume later from an old value.
    if (reading && lane.settings().morphs())
        reading->value = targetLaneGlide_.glideLaneValue(reading->value, *reading);
    else
        targetLaneGlide_.reset();

    publishLane(kTargetLane, reading);
    motion2Active_ = reading && reading->on;
    inputs_.modulation.voiceLane = reading ? voiceLane(*reading, time) : VoiceLaneInputs{};
    // In the other voice modes the cables are not applied here.
    if (inputs_.modulation.voiceLane.voiceMode == VoiceRunMode::Shared) applyLaneCables();

    // On a step that is off, the morph stays where the last step left it.
    if (!reading || !lane.settings().drivesMorph)
        fader_.leaveLane(faderPosition);
    else if (reading->on)
        fader_.followLane(clamp01(reading->value));
}

void GlobalModulation::applyLaneCables() {
    const ModulationInputs& modulation = inputs_.modulation;
    const float output = modulation.lanes[kTargetLane].now.output;
    for (int i = 0; i < kLaneCableCount; ++i) {
        const LaneCable& cable = modulation.cables[i];
        // While the lane is silent, a cable still counts if it has an offset. With an output of
        // 0.5, an amount of 0.4 and an offset of 0.1 it adds 0.3.
        if (cable.on && (motion2Active_ || cable.offset != 0.0))
            values_.modulate(kLaneCableSections[i], output * cable.amount + cable.offset);
    }
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        if (!modulation.takeOver[slot].motion2Live) continue;
        // The cables hold sums over several slots, so the share of each slot is worked out again
        // from its own route for the display.
        routing_.slots[slot].wholeApplied = true;
        routing_.slots[slot].value = output * modulation.routes[slot].amount + modulation.routes[slot].offset;
    }
}

void GlobalModulation::publishLane(int index, const std::optional<LaneReading>& reading) {
    const MotionLane& lane = motion_.lane(index);
    LaneInputs& out = inputs_.modulation.lanes[index];
    // The current reading moves to `previous` and is cleared, so each return below leaves defaults
    // and not values from the last block. Calling this twice in a block for one lane would lose
    // the previous reading.
    out.previous = std::exchange(out.now, {});
    out.length = lane.settings().length;
    if (!reading) return;

    for (int step = 0; step < kMaxLaneSteps; ++step) out.steps[step] = lane.settings().laneValueAt(step);
    if (reading->on) out.now.output = 2.0f * reading->value - 1.0f;
    // A lane that still waits for its trigger has no step to show, though its output may already
    // be set.
    if (lane.laneAwaitingTrigger()) return;
    out.now.step = reading->step;
    out.now.level = out.steps[reading->step];
}

VoiceLaneInputs GlobalModulation::voiceLane(const LaneReading& reading, const BlockTime& time) const {
    const MotionLane& lane = motion_.lane(kTargetLane);
    const EffectiveLane& settings = lane.settings();
    VoiceLaneInputs out{.startOffset = settings.delaySteps(), .rate = settings.timing.freeRate, .glide = lane.glide()};

    // Voices can only run copies of a lane that keeps its own time, and there is only one morph for all of them.
    if (!settings.waitsForNotes() && !settings.drivesMorph)
        out.voiceMode = nearestChoice((*inputs_.applied)[kParamMotion2Voice], VoiceRunMode::Free);

    double steps = lane.freePhase();
    if (settings.timing.runMode == LaneRunMode::TempoSync) {
        out.rate = 1.0 / settings.syncedStepSeconds(time.tempo);
        // Time before the start of the song is held at 0, and a stopped transport puts the
        // position at the beginning of the step.
        steps = time.playing ? std::max(0.0, time.songBeats) / settings.stepBeats() : 0.0;
    }
    // The lane has already chosen the step, so only the fraction is taken from the count. At beat
    // 3.4 with steps of half a beat the count is 6.8, and in step 2 the position is 2.8.
    out.position = reading.step + (steps - std::floor(steps));
    for (int step = 0; step < kMaxLaneSteps; ++step) out.ties[step] = settings.isTied(step);
    return out;
}

}  // namespace virela

/*
 * Gathers, block by block, what the modulation sources and slots are doing into a feed for the
 * display. Each update reads the sources, then works out every slot from the engine's own routing,
 * the shared sources or the given voice, which may be null, and merges it into a held range.
 * `copyModDisplay` hands the feed over and ends the hold, so the range of an active slot spans its
 * active blocks since the copy before.
 */
#include "engine/mix/ModDisplay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace virela {
namespace {

using Slot = ModDisplayFeed::Slot;

// A slot that swept from one value to another within the block.
Slot swept(bool active, float value, float from, float to, ModRange range) {
    return {active, value, std::min(from, to), std::max(from, to), range.low, range.high};
}

Slot stageSlot(const StageSlotDisplay& stage) {
    return swept(stage.active, stage.value, stage.value, stage.value, stage.range);
}

Slot voiceSlot(const ModSlotDisplay& slot, ModRange swing) {
    if (!slot.fromModulator) return swept(slot.active, slot.end, slot.start, slot.end, slot.range);

    // The modulator moves too fast to follow, so the slot rests at its offset inside the span of the swing.
    const bool swings = swing.low != 0.0f || swing.high != 0.0f;
    // A negative amount turns the swing round, which `swept` sorts: a swing of -1..1 with an
    // amount of -0.5 and an offset of 0.2 runs from 0.7 to -0.3 and is held as -0.3..0.7.
    return swept(slot.active && swings, slot.offset, swing.low * slot.amount + slot.offset,
                 swing.high * slot.amount + slot.offset, slot.range);
}

void shift(Slot& slot, float offset) {
    for (float* value : {&slot.value, &slot.holdLow, &slot.holdHigh, &slot.rangeLow, &slot.rangeHigh}) *value += offset;
}

std::optional<int> lfoOf(ModSource source) {
    if (source != ModSource::Lfo1 && source != ModSource::Lfo2) return std::nullopt;
    return indexOf(source) - indexOf(ModSource::Lfo1);
}

std::optional<int> laneOf(ModSource source) {
    if (isStepSource(source)) return laneStepOfSource(source).lane;
    if (source != ModSource::Motion1 && source != ModSource::Motion2) return std::nullopt;
    return indexOf(source) - indexOf(ModSource::Motion1);
}

// A step source counts only while its lane stands on that step, and is 0 otherwise.
float laneSourceValue(ModSource source, const LanePoint& point) {
    if (!isStepSource(source)) return point.output;
    return point.step == laneStepOfSource(source).step ? point.level : 0.0f;
}

constexpr float bipolar(float value) { return 2.0f * value - 1.0f; }

}  // namespace

void ModDisplay::updateModSlotDisplay(const VoiceModDisplay* voice) {
    updateSources(voice);
    for (int slot = 0; slot < kModSlotCount; ++slot) hold(slot, readSlot(slot, voice));
}

void ModDisplay::updateSources(const VoiceModDisplay* voice) {
    const ModulationInputs& modulation = inputs_.modulation;
    const auto lfoValue = [&](int lfo) {
        // A voice's own LFO wins over the shared one. Its phase is kept for `copyModDisplay`, and
        // cleared when there is none so that no old phase lingers.
        const auto own = voice ? voice->lfos[lfo] : std::nullopt;
        ownLfoPhase_[lfo] = own ? std::optional(own->phase) : std::nullopt;
        return bipolar(own ? own->value : modulation.lfos[lfo].now);
    };
    feed_.lfo1 = lfoValue(0);
    feed_.lfo2 = lfoValue(1);

    const LanePoint& first = modulation.lanes[kRatioLane].now;
    feed_.lane1Step = first.step;
    feed_.motion1 = first.output;

    const bool ownLane = voice && voice->lane;
    const LanePoint& second = ownLane ? *voice->lane : modulation.lanes[kTargetLane].now;
    feed_.lane2Step = !ownLane && modulation.voiceLane.voiceMode == VoiceRunMode::Retrig ? -1 : second.step;
    feed_.motion2 = second.output;
}

Slot ModDisplay::readSlot(int slot, const VoiceModDisplay* voice) const {
    const ModRoute& route = inputs_.modulation.routes[slot];
    if (isEngineRoute(slot)) return engineRoute(slot);
    if (isEnvelopeStageTarget(route.target)) return voice ? stageSlot(voice->stageSlots[slot]) : Slot{};

    const bool voiceIsCurrent = voice && voice->slotsCurrent;
    // `sharedSource` includes the offset already, so this returns before the shift below could add
    // it twice.
    if (!voiceIsCurrent && isEngineLevel(route.source)) return sharedSource(route);

    Slot shown = voiceIsCurrent ? voiceSlot(voice->slots[slot], voice->modulatorSwing) : Slot{};
    if (modulation_.routing().slots[slot].offsetApplied) shift(shown, route.offset);
    return shown;
}

bool ModDisplay::isEngineRoute(int slot) const {
    const SlotTakeOver& takeOver = inputs_.modulation.takeOver[slot];
    return takeOver.globalLfo || (takeOver.motion2Cable && isLaneShared()) ||
           modulation_.routing().slots[slot].ratioSteps;
}

Slot ModDisplay::engineRoute(int slot) const {
    const SlotEngineDisplay& applied = modulation_.routing().slots[slot];
    if (!applied.wholeApplied) return {};

    const ModRoute& route = inputs_.modulation.routes[slot];
    const bool live = applied.ratioSteps ? modulation_.ratio().stepped
                                         : route.source != ModSource::Motion2 || modulation_.motion2Active();
    const ModRange range = modRange(route.source, route.amount, applied.ratioSteps ? 0.0f : route.offset);
    return swept(live && route.amount != 0.0f, applied.value, applied.value, applied.value, range);
}

bool ModDisplay::isEngineLevel(ModSource source) const {
    if (const std::optional<int> lfo = lfoOf(source))
        return inputs_.modulation.lfos[*lfo].voiceMode == VoiceRunMode::Shared;
    const std::optional<int> lane = laneOf(source);
    // An empty `lane` equals neither constant, so a source that is neither an LFO nor a lane gives
    // false.
    return lane == kRatioLane || (lane == kTargetLane && isLaneShared());
}

// What the slot would do to a voice if one were playing.
Slot ModDisplay::sharedSource(const ModRoute& route) const {
    const bool hasValue =
        route.target != ModTarget::None && route.target != ModTarget::RatioSteps && !isSlotAmountTarget(route.target);
    if (!hasValue || !route.playsOnSide(inputs_.morph.sideB)) return {};

    float now = 0.0f, before = 0.0f;
    if (const std::optional<int> index = lfoOf(route.source)) {
        const LfoInputs& lfo = inputs_.modulation.lfos[*index];
        if (!lfo.enabled) return {};
        now = bipolar(lfo.now);
        before = bipolar(lfo.previous);
    } else {
        // Only sources that pass `isEngineLevel` get here, so one that is no LFO is a lane and the
        // optional holds a value.
        const LaneInputs& lane = inputs_.modulation.lanes[*laneOf(route.source)];
        now = laneSourceValue(route.source, lane.now);
        before = laneSourceValue(route.source, lane.previous);
    }
    // With an amount of 0.5 and an offset of 0.1, an LFO going from 0.5 to 0.75 is 0 and then 0.5
    // as bipolar, so the slot sweeps from 0.1 to 0.35.
    const float value = route.amount * now + route.offset;
    return swept(route.amount != 0.0f && isModSourceActive(inputs_, route.source), value,
                 route.amount * before + route.offset, value, modRange(route.source, route.amount, route.offset));
}

// The first active block after a copy starts a new range and later ones widen it. An inactive
// block passes the range on: 0.2..0.4, then an inactive block, then 0.5..0.6 ends as 0.2..0.6.
void ModDisplay::hold(int slot, Slot now) {
    Slot& held = feed_.slots[slot];
    if (!now.active) {
        now.holdLow = held.holdLow;
        now.holdHigh = held.holdHigh;
    } else if (std::exchange(holdRunning_[slot], true)) {
        now.holdLow = std::min(now.holdLow, held.holdLow);
        now.holdHigh = std::max(now.holdHigh, held.holdHigh);
    }
    held = now;
}

void ModDisplay::copyModDisplay(FeedFrame& frame) {
    frame.modDisplay = feed_;
    for (int i = 0; i < kModSlotCount; ++i) {
        Slot& slot = frame.modDisplay.slots[i];
        // Without an active block since the last copy the held range is an old one, so it shrinks
        // to the value.
        if (!slot.active || !holdRunning_[i]) slot.holdLow = slot.holdHigh = slot.value;
    }
    holdRunning_ = {};

    // The frame needs its phases before this call, as they stay wherever the voice has no LFO of
    // its own.
    for (int lfo = 0; lfo < kLfoCount; ++lfo) frame.lfoPhase[lfo] = ownLfoPhase_[lfo].value_or(frame.lfoPhase[lfo]);
    if (!isLaneShared()) frame.lanePosition[kTargetLane] = feed_.lane2Step;
}

}  // namespace virela

/*
 * Renders sound in fixed blocks and serves host buffers of any length from them. Each block takes
 * in the edits of other threads first, then settles parameters, lanes, tuning, notes and
 * modulation, and only then runs the voices and the master chain. The stages hand their results on
 * largely through inputs_, so their order in renderBlock matters. Setters leave atomics, marks and
 * posted data for the next block to pick up, and the load epoch tells the stages that the sound
 * has been replaced.
 */
#include "engine/SynthEngine.h"

#include <algorithm>

#include "dsp/AudioFloatControl.h"
#include "osc/OscBlock.h"

namespace virela {
namespace {

constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 1'536'000.0;

// One pad with the carrier shape is enough while the kit is on. The null pad stands for the sound
// outside the kit.
bool playsCarrierShape(const BlockInputs& inputs) {
    const auto isCarrierWith = [&](const PatchSlot* pad) {
        return VoiceParams(*inputs.applied, pad).choice(kParamShapeMode, ShapeMode::Carrier) == ShapeMode::Carrier;
    };
    return isCarrierWith(nullptr) ||
           (inputs.kit.on && std::ranges::any_of(inputs.kit.pads, isCarrierWith, &KitInputs::Pad::patch));
}

}  // namespace

SynthEngine::SynthEngine() {
    // This points into a member, so it holds only as long as the engine stays where it is.
    inputs_.applied = &morph_.applied();
    prepare(sampleRate_);
}

void SynthEngine::prepare(double sampleRate) {
    // NaN fails both comparisons, so it keeps the last rate too.
    if (sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate) sampleRate_ = sampleRate;
    const auto rate = static_cast<float>(sampleRate_);
    // Drops what is left of a block rendered before, so that the next render starts a new one.
    framesLeft_ = 0;

    morph_.prepare(rate, loadEpoch_.load());
    transport_.prepare(sampleRate_);
    notes_.setSampleRate(sampleRate_);
    notes_.allSoundOff();
    audition_.prepare(sampleRate_);
    voiceConfig_.applyVoiceConfig(morph_.applied(), flags_.glideSmooth.load());
    lfos_.prepare(rate);
    modulation_.prepare(rate);
    smoothing_.prepare(rate);
    mixer_.prepare(rate);
    master_.prepare(sampleRate_, morph_.applied());
}

void SynthEngine::render(float* left, float* right, std::uint32_t frames) {
    const AudioFloatControl floats;
    for (std::uint32_t served = 0; served < frames;) {
        if (framesLeft_ == 0) renderBlock();
        const std::uint32_t count = std::min(frames - served, framesLeft_);
        // The unserved frames are the last framesLeft_ of the block. A first call for 100 frames
        // takes 64, then 36 of a second block; the 28 left over start at index 36 in the next
        // call.
        std::copy_n(outL_.end() - framesLeft_, count, left + served);
        std::copy_n(outR_.end() - framesLeft_, count, right + served);
        transport_.advance(count);
        framesLeft_ -= count;
        served += count;
    }
}

void SynthEngine::renderBlock() {
    const BlockTime& time = transport_.beginBlock();
    takeInEdits();
    auditionPads();
    applyParameters();
    motion_.run(time);
    takeInTuning();
    playNotes();
    modulate(time);
    renderVoices();
    // When the master chain returns false, all notes and voices are ended before the next block.
    if (!master_.process(outL_, outR_, morph_.applied(), mixer_.spread())) allSoundOff();
    finishBlock();
}

void SynthEngine::takeInEdits() {
    setExpressionMode();
    if (discontinuity_.take()) {
        notes_.expression().resetExpression();
        voices_.forgetGlideOrigin();
    }
    if (morph_.takeInSides(loadEpoch_.load())) modulation_.restartLaneGlides();
    kit_.intake(inputs_.kit);
    samples_.takeOver();
    // Asked for again in each block, after takeOver, which may have changed the active sample.
    inputs_.sample = samples_.active();
    patterns_.intakeMailboxes();

    inputs_.play.smoothGlide = flags_.glideSmooth.load();
    inputs_.play.segmentEnvelopes = flags_.envFeel.load();
    for (int lfo = 0; lfo < kLfoCount; ++lfo) inputs_.modulation.lfos[lfo].enabled = flags_.lfoEnabled[lfo].load();
}

// Runs after takeInEdits, whose kit gives the base key, and before playNotes, so a triggered pad
// is played in the same block. A key that hold pushes out is released before the new note starts.
void SynthEngine::auditionPads() {
    const auto release = [this](int key) { noteOff(PadAudition::kChannel, key); };
    while (const std::optional<int> pad = kit_.takePadTrigger()) {
        // With a high base key, the pads that would lie beyond the last key all share it.
        const int key = std::min(inputs_.kit.baseKey + *pad, kKeyCount - 1);
        if (const std::optional<int> evicted = audition_.hold(key)) release(*evicted);
        noteOn(PadAudition::kChannel, key, 1.0);
    }
    audition_.countDown(release);
}

void SynthEngine::applyParameters() {
    morph_.apply(loadEpoch_.load());
    const MorphInputs facts = morph_.facts();
    // Starting or ending the morph replaces the sound much as a load does.
    if (facts.active != inputs_.morph.active) advanceLoadEpoch();
    inputs_.morph = facts;
    // Read after the possible advance above, so the voices learn of a morph change in this very
    // block.
    inputs_.loadEpoch = loadEpoch_.load();
    voiceConfig_.applyVoiceConfig(morph_.applied(), inputs_.play.smoothGlide);
}

void SynthEngine::takeInTuning() {
    const VoiceParams params(morph_.applied());
    TuningNeeds needs{.ratioLock = flags_.ratioLocked.load(),
                      .pitchGrid = inputs_.kit.on || (params.isOn(kParamLpg) && params.isOn(kParamLpgLock))};
    for (int filter = 0; filter < kFilterCount; ++filter)
        needs.filterLock[filter] = morph_.effectiveFilterLock(filter, flags_.filterLock[filter].load());
    if (playsCarrierShape(inputs_))
        needs.carrierShape = modulation_.modulatedShape().value_or(params.voiceParamValue(kParamShape));
    // smoothing_ has to hear of the jump before modulate runs it.
    if (tuning_.intake(needs, inputs_.tuning)) smoothing_.expectRatioJump();
}

void SynthEngine::playNotes() {
    // Has to come before the copies below, so that the voices see the bend and keys as this
    // block's notes leave them.
    notes_.processBlock();
    inputs_.play.pitchBend = notes_.expression().globalBend();
    inputs_.play.expressionOn = notes_.expression().enabled();
    inputs_.play.keyChannels = notes_.keyChannels();
}

void SynthEngine::modulate(const BlockTime& time) {
    inputs_.transport = {time.tempo, time.playing, time.songFrames};
    // The three steps feed one another: the LFOs come first, the modulation follows, and the
    // smoothing works on the modulation's result.
    lfos_.run(time, {notes_.takeNoteStarted(), notes_.takeFirstKey()}, morph_, lfoShapes_.collect());
    modulation_.run(time, tuning_.degreeCount(), morph_.faderPosition());
    smoothing_.run(modulation_);
}

void SynthEngine::renderVoices() {
    mixer_.render(outL_, outR_);
    modDisplay_.updateModSlotDisplay(mixer_.displayedModulation());
}

void SynthEngine::finishBlock() {
    transport_.endBlock();
    voiceConfig_.watchStuckVoices();
    // Only now does render have frames to serve; when they are used up, it asks for the next
    // block.
    framesLeft_ = kBlockSize;
}

void SynthEngine::reset() {
    allSoundOff();
    master_.reset();
}

void SynthEngine::setTransport(const HostTransport& host, std::uint32_t bufferFrames) {
    // A jump is only marked here, and takeInEdits acts on it at the start of the next block.
    if (transport_.update(host, bufferFrames)) markDiscontinuity();
}

void SynthEngine::setParam(int index, double value) {
    if (!params_.set(index, value)) return;
    if (index == kParamCrossfader) fader_.requestReport();
    // A range that a controller announced gives way to the one that is set now.
    if (index == kParamExprBendRange && expression().memberBendRange() >= 0.0f)
        expression().setMemberBendRange(exprBendRange());
}

void SynthEngine::setRatioLocked(bool locked) {
    // The flag is stored before the refresh is requested, so a block that finds the request finds
    // the lock as well. Unlocking needs no request, because takeInTuning reads the flag in each
    // block.
    flags_.ratioLocked.store(locked);
    if (locked) tuning_.requestRatioLockRefresh();
}

void SynthEngine::setFilterLock(int filter, bool locked) {
    flags_.filterLock[filter].store(locked);
    if (locked) tuning_.requestRatioLockRefresh();
}

void SynthEngine::editLaneSteps(int lane, std::span<const float> steps) {
    // A refused edit marks nothing, and neither does a lane outside the morph.
    if (lanes_.storeLaneSteps(lane, steps) && isMorphLane(lane)) snapshots_.markMorphDirty(kFieldLaneSteps + lane);
}

void SynthEngine::editLaneTies(int lane, std::span<const bool> ties) {
    if (lanes_.storeLaneTies(lane, ties)) snapshots_.markMorphDirty(kFieldLaneTies + lane);
}

void SynthEngine::setLaneTarget(int lane, int target) {
    // Only kTargetLane has a target; calls for other lanes do nothing.
    if (lane == kTargetLane && lanes_.storeLane1Target(target)) snapshots_.markMorphDirty(kFieldLane1Target);
}

void SynthEngine::setLaneSteps(int lane, std::span<const float> steps) {
    // Sets the lane live where editLaneSteps would mark a snapshot field as dirty.
    if (lanes_.storeLaneSteps(lane, steps) && isMorphLane(lane)) lanes_.setLaneLive(lane, true);
}

void SynthEngine::setLaneTies(int lane, std::span<const bool> ties) {
    if (lanes_.storeLaneTies(lane, ties)) lanes_.setLaneLive(lane, true);
}

bool SynthEngine::setExpressionMode() {
    const bool enabled = params_.get(kParamExpression) > 0.5;
    notes_.setExpressionMode(enabled);
    return enabled;
}

void SynthEngine::noteOn(int channel, int key, double velocity, int noteId) {
    // The parameter may have changed since the last block began, so the mode is brought up to date
    // before the note is handled.
    setExpressionMode();
    if (tuning_.shouldFilterNote(key, channel)) return;
    notes_.noteOn(channel, key, static_cast<float>(velocity), noteId, exprBendRange());
}

void SynthEngine::noteTrigger(int key) { motion_.noteTrigger(key, transport_.now()); }

// Does not ask the tuning filter as noteOn does, so a key that was let in can still end after the
// tuning has changed.
void SynthEngine::noteOff(int channel, int key) {
    setExpressionMode();
    notes_.noteOff(channel, key);
}

void SynthEngine::noteChoke(int channel, int key) {
    setExpressionMode();
    // The note input says which voices are hit, and their sound is then cut in the mixer.
    const VoiceSet choked = notes_.noteChoke(channel, key);
    if (key < 0) return mixer_.silenceAll();
    for (int voice = 0; voice < kMaxVoices; ++voice)
        if (choked[voice]) mixer_.resetVoice(voice);
}

void SynthEngine::pitchBend(int channel, float bend) { expression().pitchBend(channel, bend, exprBendRange()); }

// Leaves the effects' tails ringing, which is why reset clears the master chain as well.
void SynthEngine::allSoundOff() {
    notes_.allSoundOff();
    mixer_.silenceAll();
}

void SynthEngine::refreshFeed(UiFeed& feed) {
    FeedFrame& frame = feedFrame_;
    frame.output = master_.meters();
    mixer_.fillFeed(frame);
    lfos_.fillFeed(frame);
    motion_.fillFeed(frame);
    modDisplay_.copyModDisplay(frame);
    // Replaces all the positions at once, so the two smoothed cutoffs have to be written after it.
    frame.knobPositions = modulation_.values().knobPositions(inputs_.kit.on);
    frame.knobPositions.cutoffA = smoothing_.cutoffKnobPosition(BlockControl::CutoffA);
    frame.knobPositions.cutoffB = smoothing_.cutoffKnobPosition(BlockControl::CutoffB);
    tuning_.fillFeed(frame);
    feed.frames.publish(frame);

    if (feed.hostChanges[kParamCrossfader].isPending()) fader_.requestReport();
    // Without a published position, nothing is posted.
    if (const std::optional<float> position = fader_.takePublished())
        feed.engineChanges[kParamCrossfader].post(*position);
}

}  // namespace virela

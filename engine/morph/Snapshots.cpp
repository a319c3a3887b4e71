/*
 * Keeps a separate pair of sides for each thread and brings both up to date with loads and edits.
 * A loaded slot goes into `mainSnapshot_` and by mailbox to the audio thread, where `collect`
 * installs it. An edit raises marks, and each thread captures it into its own pair. The audio
 * thread's parameter results return through `sideEditValue_` to `collectSideEdits`, which has to
 * run before the main thread captures anything. Both threads number their writes from one
 * generation counter.
 */
#include "engine/morph/Snapshots.h"

#include <algorithm>

#include "dsp/Math.h"

namespace virela {
namespace {

constexpr bool isSide(int side) { return side == kSideA || side == kSideB; }
constexpr bool isMorphedField(int field) { return field >= 0 && field < kPatchFieldCount && !isNonMorphParam(field); }

template <typename T>
void fillIfUnset(std::optional<T>& field, T value) {
    if (!field) field = value;
}

}  // namespace

Snapshots::Snapshots(const LiveParameters& params, const EngineFlags& flags, LaneSettings& lanes,
                     const MorphFader& fader)
    : params_(params), flags_(flags), lanes_(lanes), fader_(fader) {}

void Snapshots::loadSnapshot(int side, const PatchSlot& slot) {
    if (!isSide(side)) return;
    collectSideEdits();
    // Lifts the counter first, so that later edits outrank the loaded slot: with the counter at 5
    // and a slot of generation 9, the next edit gets 10.
    raiseGenerationTo(slot.generation);
    mainSnapshot_[side] = playableSlot(slot);
    // Values still queued for the page describe the side that was just replaced.
    for (MarkedValue<double>& value : snapshotMirror_[side]) value.drop();
    sidePushWanted_[side].clear();
    // Has to follow the assignment above, since it tests whether both sides are valid with the new
    // slot in place, and to precede the post.
    settleEditsBeforeInstall(side);
    handOver_[side].post(mainSnapshot_[side]);
    for (int lane = 0; lane < kMorphLaneCount; ++lane) lanes_.setLaneLive(lane, false);
}

// An edit from before an install never reaches the installed side, which carries values of its own. If the fader is on
// the other side, the edit belongs there.
void Snapshots::settleEditsBeforeInstall(int side) {
    const int other = otherSide(side);
    const bool belongsToOther = fader_.activeSide() == other;
    // With only one side loaded, the marks stay raised and wait until there are two.
    if (belongsToOther && !bothValid(mainSnapshot_)) return;

    PatchSlot& slot = mainSnapshot_[other];
    // Asked before the marks are cleared. Clearing keeps the audio thread from capturing these
    // edits into the installed side, so the other side is posted whole below to make up for it.
    const bool audioIsBehind = morphMarkAudio_.any();
    morphMarkAudio_.clearAll();
    morphMarkMain_.takeEach([&](int field) {
        snapshotReport_.clear(field);
        if (!belongsToOther) return;
        captureIntoSlot(slot, field, soundOnMain());
        slot.generation = nextGeneration();
        // A lone side takes no edits on the page either, so the page learns what this writes: a parameter value by
        // itself, a lock or a lane setting with the whole side.
        if (isParamIndex(field))
            mirror(other, field, slot.value[field]);
        else
            sidePushWanted_[other].raise();
    });
    if (audioIsBehind) handOver_[other].post(slot);
}

std::optional<PatchSlot> Snapshots::getSnapshot(int side) const {
    return isSide(side) && mainSnapshot_[side].valid ? std::optional(mainSnapshot_[side]) : std::nullopt;
}

std::uint64_t Snapshots::newestGeneration(int side) const {
    if (!isSide(side)) return 0;
    const PatchSlot& slot = mainSnapshot_[side];
    // Takes the larger because either thread may be ahead: with 7 on the main thread and 9 from an
    // audio capture not yet collected, the answer is 9. A side that is not loaded counts as 0 on
    // the main thread.
    return std::max(slot.valid ? slot.generation : 0, installedGeneration_[side].load());
}

void Snapshots::markMorphDirty(int field) {
    if (!isMorphedField(field)) return;
    if (!bothValid(mainSnapshot_)) {
        morphMarkMain_.raise(field);
        morphMarkAudio_.raise(field);
        return;
    }
    collectSideEdits();
    // The capture happens right here, so a mark left over from the host would make
    // `applyPendingParams` capture the field a second time.
    morphMarkMain_.clear(field);
    captureOnMain(field);
}

void Snapshots::markHostParamChange(int field) {
    if (!isMorphedField(field)) return;
    if (isParamIndex(field)) snapshotReport_.raise(field);
    morphMarkMain_.raise(field);
    // Raised last, because the block that takes this mark also clears the main mark and takes the
    // report. Either one raised after it could miss that block.
    morphMarkAudio_.raise(field);
}

void Snapshots::applyPendingParams() {
    // Brings in the audio thread's results first, so that only the fields it has not captured yet
    // are left to capture here.
    collectSideEdits();
    if (bothValid(mainSnapshot_)) morphMarkMain_.takeEach([this](int field) { captureOnMain(field); });
}

void Snapshots::clearMarks() {
    morphMarkMain_.clearAll();
    morphMarkAudio_.clearAll();
    snapshotReport_.clearAll();
}

// Reads the main thread's own patterns; `playingPattern` belongs to the audio thread.
EditedSound Snapshots::soundOnMain() const {
    return {params_, flags_, lanes_, {lanes_.pattern(kRatioLane), lanes_.pattern(kTargetLane)}};
}

void Snapshots::captureOnMain(int field) {
    // A field that is no parameter gives 0 before and after, so it never counts as changed below
    // and never reaches `mirror`, which takes parameter indices.
    const auto valueOn = [&](int side) { return isParamIndex(field) ? mainSnapshot_[side].value[field] : 0.0; };
    const std::array before{valueOn(kSideA), valueOn(kSideB)};
    const double fader = fader_.crossfaderOverride();
    // The exact morph position is known only to the audio thread, so the clamped fader stands in
    // for it.
    const CaptureResult result = captureChangedField(mainSnapshot_, field, soundOnMain(), fader, clamp01(fader));

    // A block that comes much later would capture the edit at whatever position the fader has by then. And one
    // that collects a side which already holds the edit would capture it a second time, and so move the ends apart.
    const bool sendWhole = !processing_.load() || handOver_[kSideA].isPending() || handOver_[kSideB].isPending();
    const bool report = snapshotReport_.isRaised(field) || (result.solved && sendWhole);
    for (const int side : {kSideA, kSideB}) {
        if (!result.written[side]) continue;
        mainSnapshot_[side].generation = nextGeneration();
        if (sendWhole) handOver_[side].post(mainSnapshot_[side]);
        if (report && valueOn(side) != before[side]) mirror(side, field, valueOn(side));
    }

    if (sendWhole) {
        // The posted sides already hold the edit, and a mark left here would have it captured
        // twice.
        morphMarkAudio_.clear(field);
        snapshotReport_.clear(field);
    } else {
        // The audio thread solves the field again at its own position, and the page needs that
        // result. The report goes up before the mark that lets a block take it.
        if (result.solved) snapshotReport_.raise(field);
        morphMarkAudio_.raise(field);
    }
}

// Runs before every capture on this thread, so that an older result of the audio thread never undoes a newer edit.
void Snapshots::collectSideEdits() {
    for (const int side : {kSideA, kSideB}) {
        // These were made to a side that is about to be replaced; `collect` drops them.
        if (handOver_[side].isPending()) continue;
        PatchSlot& slot = mainSnapshot_[side];
        sideEditMark_[side].takeEach([&](int index) {
            const double value = sideEditValue_[side][index].load();
            // A value that the main thread already has takes no new generation, so the side does
            // not look edited.
            if (slot.present[index] && slot.value[index] == value) return;
            slot.value[index] = value;
            slot.present[index] = true;
            slot.generation = nextGeneration();
        });
    }
}

void Snapshots::fillUnsetPresetFields(PatchSlot& slot) const {
    for (int filter = 0; filter < kFilterCount; ++filter)
        fillIfUnset(slot.filterLock[filter], flags_.filterLock[filter].load());
    for (int lane = 0; lane < kMorphLaneCount; ++lane) {
        const LaneTiming timing = lanes_.timing(lane);
        // Prefers the rate that the user set, since the morph moves the free rate.
        fillIfUnset(slot.lanes[lane].rate, timing.storedRate.value_or(timing.freeRate));
        fillIfUnset(slot.lanes[lane].runMode, timing.runMode);
        fillIfUnset(slot.lanes[lane].syncDiv, timing.syncDiv);
    }
}

bool Snapshots::collect() {
    bool collected = false;
    for (const int side : {kSideA, kSideB}) {
        if (!handOver_[side].isPending()) continue;
        // Cleared while the hand-over is still pending, which is what makes `collectSideEdits`
        // skip the side. Later, the main thread could write values of the old side into the new
        // one.
        sideEditMark_[side].clearAll();
        if (!handOver_[side].collect(audioSnapshot_[side])) continue;
        installedGeneration_[side].store(audioSnapshot_[side].generation);
        collected = true;
    }
    return collected;
}

void Snapshots::captureChangedFields(double morphPosition) {
    const double fader = fader_.crossfaderOverride();
    morphMarkAudio_.takeEach([&](int field) {
        // A parameter's result travels back to the main thread. Other fields have no way back, so
        // their main mark stays and the main thread captures them itself.
        if (isParamIndex(field)) morphMarkMain_.clear(field);
        const EditedSound sound{
            params_, flags_, lanes_, {lanes_.playingPattern(kRatioLane), lanes_.playingPattern(kTargetLane)}};
        const CaptureResult result = captureChangedField(audioSnapshot_, field, sound, fader, morphPosition);
        const bool report = snapshotReport_.take(field);
        for (const int side : {kSideA, kSideB})
            if (result.written[side]) publishAudioCapture(side, field, report);
    });
}

void Snapshots::publishAudioCapture(int side, int field, bool report) {
    PatchSlot& slot = audioSnapshot_[side];
    slot.generation = nextGeneration();
    installedGeneration_[side].store(slot.generation);
    if (!isParamIndex(field)) return;
    // The value is stored before its mark is raised, so whoever takes the mark finds the value
    // there.
    sideEditValue_[side][field].store(slot.value[field]);
    sideEditMark_[side].raise(field);
    if (report) mirror(side, field, slot.value[field]);
}

void Snapshots::mirror(int side, int index, double value) {
    snapshotMirror_[side][index].post(value);
    snapshotPushWanted_.raise();
}

void Snapshots::raiseGenerationTo(std::uint64_t generation) {
    std::uint64_t seen = snapshotGeneration_.load();
    // A failed exchange reloads `seen`, and the loop ends once the counter has reached the
    // generation, so it is never lowered.
    while (seen < generation && !snapshotGeneration_.compare_exchange_weak(seen, generation)) {
    }
}

}  // namespace virela

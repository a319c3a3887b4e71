#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "base/Atomics.h"
#include "base/Mailbox.h"
#include "base/MarkSet.h"
#include "engine/morph/Capture.h"
#include "engine/morph/MorphFader.h"

namespace virela {

// Sides A and B of the morph, and the capture of edits into them.
//
// Each thread has its own pair of sides. An installed side travels to the audio thread whole. An edit is captured by
// both threads, each into its own pair; the audio thread knows the exact morph position, so its results travel back
// and have the last word. While no block is on its way, or an installed side waits for one, the main thread's capture
// is sent over whole instead.
class Snapshots {
public:
    Snapshots(const LiveParameters& params, const EngineFlags& flags, LaneSettings& lanes, const MorphFader& fader);

    // Main thread, under the plug-in's state mutex. A side other than A or B is ignored.
    void loadSnapshot(int side, const PatchSlot& slot);
    void clearSnapshot(int side) { loadSnapshot(side, PatchSlot{}); }

    // Empty unless the side is loaded. `applyPendingParams` first brings in what host automation did to it.
    std::optional<PatchSlot> getSnapshot(int side) const;

    // The highest generation that either thread has given the side.
    std::uint64_t newestGeneration(int side) const;

    // A parameter or another `PatchField` was edited on the main thread.
    void markMorphDirty(int field);

    // Brings the main thread's sides up to date with every change so far, and queues for the page what the host's
    // changes did to them.
    void applyPendingParams();

    // Forgets the changes that still wait for their capture.
    void clearMarks();

    // Gives the slot the current filter locks, lane rates, run modes and divisions where it carries none.
    void fillUnsetPresetFields(PatchSlot& slot) const;

    // Side values that the page has to be told. The first call says whether to look for any.
    bool takeSnapshotPushWanted() { return snapshotPushWanted_.take(); }
    std::optional<double> takeSnapshotMirror(int side, int index) { return snapshotMirror_[side][index].take(); }
    // A side that took more than parameter values, which the page can only be told whole.
    bool takeSidePushWanted(int side) { return sidePushWanted_[side].take(); }

    // Any thread.
    std::uint64_t nextGeneration() { return snapshotGeneration_.fetch_add(1) + 1; }
    void markHostParamChange(int field);
    bool snapshotPushWanted() const { return snapshotPushWanted_.isRaised(); }
    void setProcessing(bool processing) { processing_.store(processing); }

    // Audio thread.
    bool collect();  // true when a side was replaced
    bool hasChangedFields() const { return morphMarkAudio_.any() && bothValid(audioSnapshot_); }
    void captureChangedFields(double morphPosition);
    const SidePair& audioSides() const { return audioSnapshot_; }

private:
    using FieldMarks = MarkSet<kPatchFieldCount>;

    EditedSound soundOnMain() const;
    void captureOnMain(int field);
    void settleEditsBeforeInstall(int side);
    void collectSideEdits();
    void publishAudioCapture(int side, int field, bool report);
    void mirror(int side, int index, double value);
    void raiseGenerationTo(std::uint64_t generation);

    const LiveParameters& params_;
    const EngineFlags& flags_;
    LaneSettings& lanes_;
    const MorphFader& fader_;

    SidePair mainSnapshot_;
    SidePair audioSnapshot_;
    std::array<Mailbox<PatchSlot>, kSideCount> handOver_;
    std::atomic<std::uint64_t> snapshotGeneration_{0};
    std::array<Shared<std::uint64_t>, kSideCount> installedGeneration_;
    Shared<bool> processing_;

    FieldMarks morphMarkMain_;   // waits for the main thread's capture
    FieldMarks morphMarkAudio_;  // waits for the audio thread's
    FieldMarks snapshotReport_;  // the page does not know what the capture will give
    std::array<MarkSet<kParamCount>, kSideCount> sideEditMark_;
    std::array<PerParam<Shared<double>>, kSideCount> sideEditValue_;
    std::array<PerParam<MarkedValue<double>>, kSideCount> snapshotMirror_;
    Mark snapshotPushWanted_;
    std::array<Mark, kSideCount> sidePushWanted_;
};

}  // namespace virela

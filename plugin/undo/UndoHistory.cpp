#include "plugin/undo/UndoHistory.h"

#include <algorithm>
#include <utility>

#include "engine/SynthEngine.h"
#include "plugin/host/HostParams.h"
#include "plugin/host/HostProxy.h"
#include "plugin/state/ProjectState.h"
#include "plugin/state/SoundSettings.h"
#include "plugin/undo/StateComparison.h"
#include "plugin/undo/ViewSettings.h"

namespace virela {
namespace {

constexpr std::size_t kMaxUndoEntries = 64;
constexpr std::chrono::milliseconds kCoalescingWindow{200};

}  // namespace

UndoHistory::UndoHistory(const HostProxy& host, PageLink* const& page, SynthEngine& engine, HostParams& hostParams,
                         ProjectState& state, Clock clock)
    : host_(host), page_(page), engine_(engine), hostParams_(hostParams), state_(state), now_(std::move(clock)) {}

void UndoHistory::beginHold() {
    hostParams_.releaseHeld();
    holdActive_ = true;
    lastChangeTime_ = now_();
    openEntry();
    pushUndoState();
}

// The entry stays open, since the page may still send what the gesture led to.
void UndoHistory::endHold() {
    hostParams_.releaseHeld();
    holdActive_ = false;
    lastChangeTime_ = now_();
    revertIfUnchanged();
    forgetChangeThatLeftNothing();
    if (dirtyCheckPending_) host_.requestCallback();
    host_.requestParamFlush();
}

void UndoHistory::editorClosed() {
    if (std::exchange(holdActive_, false)) revertIfUnchanged();
    commitUndoableChange();
    entry_.reset();  // one without a change would take the next page's start-up for an edit
    hostParams_.releaseHeld();
    host_.requestParamFlush();
}

void UndoHistory::beginUndoableChange() {
    if (holdActive_) return;
    if (!isCoalescing()) openEntry();
    lastChangeTime_ = now_();
    editPending_ = true;
    host_.requestCallback();
}

void UndoHistory::noteUndoableChange(Change change) {
    if (entry_) {
        entry_->changed = true;
        if (change == Change::Other) entry_->undoBaseline.reset();
        entry_->soundsAsBefore = wouldRevert();
    }
    pushUndoState();
    if (entry_ && !stateDirty_ && !std::exchange(dirtyCheckPending_, true)) host_.requestCallback();
}

void UndoHistory::markPageEdited() {
    if (entry_) entry_->pageEdited = true;
}

void UndoHistory::markPatchEntry() {
    if (entry_) entry_->openBefore.fromPatch = true;
}

void UndoHistory::commitUndoableChange() {
    settlePendingEdit();
    checkPendingDirty();
    if (!entry_ || !entry_->changed) return;
    if (!stateNoticeablyDiffersFromEntry()) {
        entry_->changed = entry_->openBefore.fromPatch = false;
        pushUndoState();
        return;
    }
    undoStack_.push_back(std::move(entry_->openBefore));
    if (undoStack_.size() > kMaxUndoEntries) undoStack_.pop_front();
    redoStack_.clear();
    entry_.reset();
}

std::optional<StateBlob> UndoHistory::beginCommand() {
    if (holdActive_ || isCoalescing()) return std::nullopt;
    commitUndoableChange();
    return state_.captureStateBlob();
}

void UndoHistory::endCommand(StateBlob before) {
    if (stateBlobsAlike(before, state_.captureStateBlob())) return;
    if (!entry_) hostParams_.clearTouched();
    entry_ = Entry{.openBefore = {std::move(before)}, .undoBaseline = std::nullopt, .changed = true};
    lastChangeTime_ = now_();
    dirtyCheckPending_ = false;
    markDirty();
    pushUndoState();
}

bool UndoHistory::undoRedo(Step step) {
    commitUndoableChange();
    std::deque<Record>& from = step == Step::Undo ? undoStack_ : redoStack_;
    std::deque<Record>& to = step == Step::Undo ? redoStack_ : undoStack_;
    if (from.empty()) {
        pushUndoState();
        return false;
    }
    to.push_back({state_.captureStateBlob(), from.back().fromPatch});
    const Record target = std::move(from.back());
    from.pop_back();
    entry_.reset();
    loadStateBlob(target.blob, target.fromPatch ? Reload::StepOverPatch : Reload::Step);
    pushUndoState();
    markDirty();
    return true;
}

// An open, changed entry is filed before any step, and filing it ends the redo steps: none is on offer meanwhile. One
// whose edits have come back to where they began is dropped instead, so it offers nothing and leaves the redo steps.
void UndoHistory::pushUndoState() {
    const bool pending = entry_ && entry_->changed && !entry_->soundsAsBefore;
    const Availability availability{!undoStack_.empty() || pending, !redoStack_.empty() && !pending};
    if (!page_ || availability == lastUndoAvailability_) return;
    lastUndoAvailability_ = availability;
    page_->pushUndoState(availability.canUndo, availability.canRedo);
}

void UndoHistory::resendUndoState() {
    lastUndoAvailability_.reset();
    pushUndoState();
}

void UndoHistory::markDirty() {
    if (!std::exchange(stateDirty_, true)) host_.markStateDirty();
}

void UndoHistory::hostLoaded() {
    undoStack_.clear();
    redoStack_.clear();
    entry_.reset();
    stateDirty_ = dirtyCheckPending_ = editPending_ = false;
}

void UndoHistory::onMainThread() {
    if (editPending_ && now_() - lastChangeTime_ < kCoalescingWindow)
        host_.requestCallback();
    else
        settlePendingEdit();
    if (!holdActive_ && !editPending_) checkPendingDirty();
}

void UndoHistory::openEntry() {
    commitUndoableChange();
    Record before{state_.captureStateBlob()};
    entry_ = Entry{.openBefore = std::move(before), .undoBaseline = captureHeardSound(engine_)};
    hostParams_.clearTouched();
}

bool UndoHistory::isCoalescing() const { return entry_ && now_() - lastChangeTime_ <= kCoalescingWindow; }

// Whether the open entry holds nothing but the page's edits, which have brought the sound back to where it was.
bool UndoHistory::wouldRevert() {
    return entry_ && entry_->changed && entry_->pageEdited && entry_->undoBaseline &&
           soundsTheSame(*entry_->undoBaseline, captureHeardSound(engine_));
}

bool UndoHistory::stateDiffersFromEntry() {
    return !stateBlobsEqual(entry_->openBefore.blob, state_.captureStateBlob());
}

// A step that only rounding sets apart from where it began would be an Undo that changes nothing the user can tell.
bool UndoHistory::stateNoticeablyDiffersFromEntry() {
    return !stateBlobsAlike(entry_->openBefore.blob, state_.captureStateBlob());
}

void UndoHistory::settlePendingEdit() {
    if (!std::exchange(editPending_, false)) return;
    revertIfUnchanged();
    checkPendingDirty();
}

// A knob that comes back to where it was has still moved the morph sides, and is off by a rounding error, or has left
// a live value that both sides play over. Reloading makes the return exact.
void UndoHistory::revertIfUnchanged() {
    if (!wouldRevert()) return;
    if (stateDiffersFromEntry()) {
        const StateBlob before = std::move(entry_->openBefore.blob);
        entry_.reset();
        dirtyCheckPending_ = false;
        loadStateBlob(before, Reload::Revert);
    } else {
        entry_->changed = false;
    }
    pushUndoState();
}

// A gesture's commands may each have said that they changed something and still have left the state as it was, or as
// far from it as rounding goes, as a load of the sound that is already there does. Until the entry is filed, Undo would
// be on offer for nothing and Redo withheld.
void UndoHistory::forgetChangeThatLeftNothing() {
    if (!entry_ || !entry_->changed || stateNoticeablyDiffersFromEntry()) return;
    entry_->changed = entry_->openBefore.fromPatch = false;
    pushUndoState();
}

void UndoHistory::checkPendingDirty() {
    if (std::exchange(dirtyCheckPending_, false) && !stateDirty_ && entry_ && entry_->changed &&
        stateDiffersFromEntry())
        markDirty();
}

// Loads a state of the history, but keeps what the user is not undoing: automated values and the look of the editor.
void UndoHistory::loadStateBlob(const StateBlob& blob, Reload reason) {
    const ParamValues before = liveValues(engine_);
    const std::string uiStateBefore = state_.uiState();
    if (!state_.loadPluginState(blob, LoadOrigin::History)) return;

    bool anyChanged = false;
    for (int index = 0; index < kParamCount; ++index) {
        if (reason != Reload::Revert && hostParams_.isTouched(index)) {
            engine_.setParam(index, before[index]);
            engine_.snapshots().markHostParamChange(index);
        } else if (engine_.getParam(index) != before[index]) {
            hostParams_.reportChange(index);
            anyChanged = true;
        }
    }
    state_.replaceUiState(keepViewSettings(uiStateBefore, state_.uiState(), reason == Reload::Step));

    host_.rescanParamValues();
    if (anyChanged) host_.requestParamFlush();
    if (page_) page_->pushFullState();
}

UndoableCommandScope::UndoableCommandScope(UndoHistory& history, bool enabled)
    : history_(history), before_(enabled ? history.beginCommand() : std::nullopt) {}

UndoableCommandScope::~UndoableCommandScope() {
    try {
        if (before_) history_.endCommand(std::move(*before_));
    } catch (const std::bad_alloc&) {
        // The command stands; it just cannot be undone.
    }
}

}  // namespace virela

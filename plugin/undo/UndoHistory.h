#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "model/Parameters.h"
#include "plugin/PageLink.h"
#include "plugin/state/StateBlob.h"
#include "plugin/undo/HeardSound.h"

namespace virela {

class HostParams;
class HostProxy;
class ProjectState;
class SynthEngine;

// Undo and redo of what the user does in the editor, as whole saved states. Changes collect in an open entry, which is
// filed when the next one begins. It also tells the host when the project has unsaved changes. Main thread.
class UndoHistory {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Clock = std::function<Time()>;

    enum class Step { Undo, Redo };
    // An entry that holds only parameter changes is dropped when the sound comes back to where it was.
    enum class Change { ParameterOnly, Other };

    UndoHistory(const HostProxy& host, PageLink* const& page, SynthEngine& engine, HostParams& hostParams,
                ProjectState& state, Clock clock);

    // A pointer gesture of the page, which makes one entry however long it takes.
    void beginHold();
    void endHold();
    bool holdActive() const { return holdActive_; }

    // Before an edit outside a hold: opens an entry, or joins the last one if that was a moment ago.
    void beginUndoableChange();
    // Once the change is made.
    void noteUndoableChange(Change change);
    void markPageEdited();  // the page moved a parameter
    void markPatchEntry();  // undoing the open entry also brings the preset's name back
    // Once a change has been made that may have left the state as it was: then Undo is not on offer for it.
    void forgetChangeThatLeftNothing();
    void commitUndoableChange();

    // The two ends of an `UndoableCommandScope`. There is no state to keep when the command joins an open entry.
    std::optional<StateBlob> beginCommand();
    void endCommand(StateBlob before);

    // False when there is nothing to step to.
    bool undoRedo(Step step);

    // Tells the page what is available if that changed; `resendUndoState` is for a page that has just loaded.
    void pushUndoState();
    void resendUndoState();

    // Ends a hold that the page left open and files the open entry.
    void editorClosed();

    // The host hears of the first change after each save or load.
    void markDirty();
    bool isDirty() const { return stateDirty_; }
    void hostSaved() { stateDirty_ = false; }
    void hostLoaded();

    void onMainThread();

private:
    struct Record {
        StateBlob blob;
        bool fromPatch = false;
    };

    struct Entry {
        Record openBefore;
        std::optional<HeardSound> undoBaseline;  // dropped at the first change that the sound does not show
        bool changed = false;
        bool pageEdited = false;
        bool soundsAsBefore = false;  // the page's edits have come back to the baseline, which a revert makes exact
    };

    struct Availability {
        bool canUndo, canRedo;
        bool operator==(const Availability&) const = default;
    };

    enum class Reload { Revert, Step, StepOverPatch };

    void openEntry();
    bool isCoalescing() const;
    bool wouldRevert();
    bool stateDiffersFromEntry();
    bool stateNoticeablyDiffersFromEntry();
    void settlePendingEdit();
    void revertIfUnchanged();
    void checkPendingDirty();
    void loadStateBlob(const StateBlob& blob, Reload reason);

    const HostProxy& host_;
    PageLink* const& page_;
    SynthEngine& engine_;
    HostParams& hostParams_;
    ProjectState& state_;
    Clock now_;

    std::deque<Record> undoStack_, redoStack_;  // oldest first
    std::optional<Entry> entry_;
    Time lastChangeTime_;
    bool holdActive_ = false;
    bool editPending_ = false;  // an edit outside a hold waits to see whether more follow
    bool stateDirty_ = false;
    bool dirtyCheckPending_ = false;
    std::optional<Availability> lastUndoAvailability_;
};

// Stands around one command of the page, and makes it undoable if it turns out to change the state.
class UndoableCommandScope {
public:
    UndoableCommandScope(UndoHistory& history, bool enabled);
    ~UndoableCommandScope();
    UndoableCommandScope(const UndoableCommandScope&) = delete;
    UndoableCommandScope& operator=(const UndoableCommandScope&) = delete;

private:
    UndoHistory& history_;
    std::optional<StateBlob> before_;
};

}  // namespace virela

#pragma once

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "plugin/PluginCore.h"
#include "plugin/host/AudioCallback.h"
#include "tools/hosting/Events.h"
#include "tools/hosting/HostServices.h"

namespace virela::test {

// The components of one instance between a recording host and a recording page, on a clock that the test moves.
class CoreRig : private PageLink {
public:
    static constexpr double kSampleRate = 48000.0;

    CoreRig();

    PluginCore& core() { return *core_; }
    SynthEngine& engine() { return core_->engine; }
    UndoHistory& undo() { return core_->undo; }
    double param(int index) { return engine().getParam(index); }
    PatchSlot side(int index);

    // As the host does it. The left channel comes back, and the plug-in's own events are left in `output`.
    void activate();
    std::vector<float> process(std::uint32_t frames, std::initializer_list<hosting::Event> events = {});
    void flush(std::initializer_list<hosting::Event> events = {});
    std::string save() { return core_->state.captureStateBlob(); }
    bool load(std::string_view blob) { return core_->state.loadPluginState(blob, LoadOrigin::Host); }

    // As the page does it.
    void turnKnob(int index, double plain);
    void loadPatch(const std::string& text);
    template <typename Edit>
    void gesture(Edit edit) {
        undo().beginHold();
        edit();
        undo().endHold();
    }
    template <typename Edit>
    void command(Edit edit) {
        const UndoableCommandScope scope(undo(), true);
        undo().noteUndoableChange(UndoHistory::Change::Other);
        edit();
    }
    void wait(int milliseconds);

    JsonPtr stateJson() { return parseJson(core_->state.buildStateJson()); }

    hosting::HostServices host;
    hosting::EventList output;
    bool canUndo = false, canRedo = false;
    int fullPushes = 0;
    std::vector<std::tuple<int, int, double>> pushedSideValues;

private:
    void pushFullState() override { ++fullPushes; }
    void pushSampleState() override {}
    void pushUndoState(bool undoable, bool redoable) override { canUndo = undoable, canRedo = redoable; }
    void pushSnapshotParam(int side, int index, double value) override {
        pushedSideValues.emplace_back(side, index, value);
    }

    UndoHistory::Time now_;
    HostProxy proxy_{host.clapHost()};
    std::unique_ptr<PluginCore> core_;
    AudioCallback audio_{*core_};
};

hosting::Event automation(int index, double plain);

// The default patch, with members replaced by the given JSON texts or, for an empty text, removed.
std::string patchWith(std::initializer_list<std::pair<const char*, std::string>> members);

// Makes one edit of any of the kinds that a saved state has to hold, as the page would.
void editAtRandom(CoreRig& rig, std::mt19937& random);

}  // namespace virela::test

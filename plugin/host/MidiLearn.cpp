/*
 * Keeps the table from MIDI controllers to parameters in atomics, one for each controller. A
 * snapshot or a replacement goes entry by entry, so a controller learned meanwhile may or may not
 * be part of it.
 */
#include "plugin/host/MidiLearn.h"

#include <utility>

#include "model/Parameters.h"

namespace virela {
namespace {

// The sound controllers that General MIDI defines.
constexpr std::pair<int, ParamId> kDefaultControllers[] = {
    {71, kParamResonanceA}, {72, kParamRelease}, {73, kParamAttack}, {74, kParamCutoffA}};

constexpr bool isLearnable(int index) { return isParamIndex(index) && !isLegacyModParam(index); }

}  // namespace

MidiLearn::MidiLearn() {
    for (auto& entry : ccMap_) entry.store(kNoParam);
    for (const auto& [controller, index] : kDefaultControllers) ccMap_[controller].store(index);
}

CcMap MidiLearn::ccMap() const {
    CcMap map{};
    for (int controller = 0; controller < kMidiControllerCount; ++controller)
        map[controller] = ccMap_[controller].load();
    return map;
}

void MidiLearn::setCcMap(const CcMap& map) {
    for (int controller = 0; controller < kMidiControllerCount; ++controller) ccMap_[controller].store(map[controller]);
}

std::optional<int> MidiLearn::receive(int controller) {
    // The exchange reads and disarms in one step, so a single controller learns the target. It
    // loses its former parameter, but other controllers on the same target keep theirs.
    if (const int target = midiLearnTarget_.exchange(kNoParam); isLearnable(target)) ccMap_[controller].store(target);
    const int index = ccMap_[controller].load();
    // The entry is tested again because setCcMap stores whatever numbers it is given.
    return isLearnable(index) ? std::optional(index) : std::nullopt;
}

}  // namespace virela

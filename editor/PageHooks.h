#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/RatioLockSet.h"

namespace virela {

struct EmbeddedTuning {
    std::string name;
    double period = 2.0;
    std::vector<double> intervals;
    std::vector<std::string> labels;  // one for each interval, or none
};

enum class KitFileAction { Save, Load };

// All that the editor knows of the plug-in: where the page's commands go. They are called on the main thread, with
// arguments that last for the call. A command whose hook is empty does nothing.
struct PageHooks {
    std::function<void(std::string_view name, double value)> onParamOrCommand;
    std::function<void(std::string_view json)> onUiState;
    std::function<void(std::string_view json)> onApplyPatch;
    std::function<void(int lane, std::span<const float> steps)> onSeqSteps;
    std::function<void(int lane, std::span<const bool> ties)> onSeqTies;
    std::function<void(std::span<const DegreePick> picks)> onRatioSelection;
    std::function<void(std::string_view name, std::string_view bytes)> onLoadTuningFile;  // no bytes: unreadable
    std::function<void(const std::string& path)> onSamplePath;
    std::function<void()> onClearTuning;
    std::function<void(std::string_view name, std::string_view value)> onGrooveCommand;
    std::function<void(std::string_view name, std::string_view value)> onLfoShapeCommand;
    std::function<void(const EmbeddedTuning& tuning)> onTuningEmbed;
    std::function<void(int side, std::string_view json)> onSnapshot;
    std::function<void(int side)> onSnapshotClear;
    std::function<void(int side, std::string_view json)> onSnapshotMerge;
    std::function<void(KitFileAction action, const std::string& path)> onKitFile;

    // The page has crashed or hung, so whatever gesture it began will never end by itself.
    std::function<void()> onPageLost;
};

template <typename Hook, typename... Arguments>
void callHook(const Hook& hook, Arguments&&... arguments) {
    if (hook) hook(std::forward<Arguments>(arguments)...);
}

}  // namespace virela

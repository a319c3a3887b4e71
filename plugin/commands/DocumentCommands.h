#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/PageHooks.h"
#include "plugin/commands/PagePushes.h"

namespace virela {

// The page's commands that carry a document, a list or a file. Main thread, under the state mutex.
class DocumentCommands {
public:
    DocumentCommands(PluginCore& core, PagePushes& pushes) : core_(core), pushes_(pushes) {}

    void onUiState(std::string_view json);
    void onApplyPatch(std::string_view json);

    void onLoadTuningFile(std::string_view name, std::string_view bytes);
    void onTuningEmbed(const EmbeddedTuning& tuning);
    void onClearTuning();
    void onRatioSelection(std::span<const DegreePick> picks);

    void onSamplePath(const std::string& path);
    void onSeqSteps(int lane, std::span<const float> steps);
    void onSeqTies(int lane, std::span<const bool> ties);
    // Gives no answer, whether it succeeds or not.
    void onKitFile(KitFileAction action, const std::string& path);

private:
    void noteChange();
    void storeUiState(std::string_view json);

    PluginCore& core_;
    PagePushes& pushes_;
    std::string lastPageUiState_;
    // The page shows a sound as it sends it, so until it hears that the sound was refused, what it tells of its view
    // describes that sound. It tells of it under the sound's generation, and under another one once it knows.
    std::optional<std::uint64_t> refusedGeneration_;
};

}  // namespace virela

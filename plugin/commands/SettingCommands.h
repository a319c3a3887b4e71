#pragma once

#include <string_view>

namespace virela {

struct PluginCore;

// Carries out one of the page's commands for a setting that is no parameter: the engine's switches, the kit pads, the
// motion lanes and MIDI learn. An unknown name does nothing. Main thread, under the state mutex.
void applySettingCommand(PluginCore& core, std::string_view name, double value);

}  // namespace virela

#pragma once

#include <string>

#include "plugin/state/ExtraState.h"

namespace virela {

class SynthEngine;

// Merges the settings that no parameter holds into the page's UI state, whose own members keep their order and values.
// Edits that still wait for their capture go into the morph sides first. Main thread.
std::string buildStateJson(SynthEngine& engine, const PluginExtraState& extra);

}  // namespace virela

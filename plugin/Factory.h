#pragma once

#include "base/Clap.h"
#include "library/FactoryBank.h"

namespace virela {

const void* CLAP_ABI getFactory(const char* id) noexcept;

// What a module exports as `clap_entry`. Programs that hold the plug-in themselves can host it through this. A rewrite
// of the factory bank that is under way is given up before the host may unload the module.
inline constexpr clap_plugin_entry_t kPluginEntry{.clap_version = kClapVersion,
                                                  .init = [](const char*) { return true; },
                                                  .deinit = [] { finishSeeding(); },
                                                  .get_factory = getFactory};

}  // namespace virela

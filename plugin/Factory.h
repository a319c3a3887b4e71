#pragma once

#include "base/Clap.h"

namespace virela {

const void* CLAP_ABI getFactory(const char* id) noexcept;

// What a module exports as `clap_entry`. Programs that hold the plug-in themselves can host it through this.
inline constexpr clap_plugin_entry_t kPluginEntry{
    .clap_version = kClapVersion, .init = [](const char*) { return true; }, .deinit = [] {}, .get_factory = getFactory};

}  // namespace virela

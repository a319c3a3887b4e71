/*
 * Loads a shared library, looks up its `clap_entry` symbol and initialises it, throwing if either
 * step fails.
 */
#include "tools/hosting/Module.h"

#include <stdexcept>

#include "platform/Folders.h"
#include "platform/Paths.h"

namespace virela::hosting {

Module::Module(const std::string& absolutePath)
    : library_(absolutePath), entry_(library_.find<const clap_plugin_entry_t>("clap_entry")) {
    // A throw here keeps the destructor from running, so `deinit` follows only an `init` that
    // succeeded.
    if (!entry_ || !entry_->init(absolutePath.c_str()))
        throw std::runtime_error(absolutePath + " cannot be loaded as a CLAP module.");
}

std::string builtModulePath() { return platform::joinPath(platform::moduleFolder(), "virela.clap"); }

}  // namespace virela::hosting

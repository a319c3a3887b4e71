#pragma once

#include <string>

#include "base/Clap.h"
#include "platform/SharedLibrary.h"

namespace virela::hosting {

// A built CLAP module, loaded and initialised. It must outlive its plug-ins.
class Module {
public:
    // Throws when the file is no CLAP module.
    explicit Module(const std::string& absolutePath);
    ~Module() { entry_->deinit(); }

    const clap_plugin_entry_t& entry() const { return *entry_; }

private:
    platform::SharedLibrary library_;
    const clap_plugin_entry_t* entry_;
};

// Where the build puts the module: beside the running program.
std::string builtModulePath();

}  // namespace virela::hosting

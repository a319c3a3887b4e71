/*
 * Finds the user's data and state folders from the environment, and the folder of the binary that
 * holds this code; a lookup that fails gives an empty string.
 */
#include "platform/Folders.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela::platform {
namespace {

std::string absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && isAbsolutePath(value) ? value : "";
}

// A relative value counts as unset: `XDG_DATA_HOME=data` with `HOME=/home/u` falls back to
// `.local/share` below `/home/u`.
std::string userFolder(const char* variable, const char* belowHome) {
    if (std::string folder = absoluteFromEnvironment(variable); !folder.empty()) return folder;
    const std::string home = absoluteFromEnvironment("HOME");
    return home.empty() ? "" : joinPath(home, belowHome);
}

}  // namespace

std::string roamingDataFolder() { return userFolder("XDG_DATA_HOME", ".local/share"); }

std::string localDataFolder() { return userFolder("XDG_STATE_HOME", ".local/state"); }

std::string moduleFolder() {
    Dl_info info{};
    // An address inside this module makes dladdr name the module's own file, not the host's
    // program.
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0) return {};
    return std::string(parentPath(canonicalPath(info.dli_fname).path));
}

std::string mtsLibraryPath() { return "/usr/local/lib/libMTS.so"; }

}  // namespace virela::platform

/*
 * Builds the paths of the user's folders by joining fixed names to the system's roaming
 * application-data folder.
 */
#include "library/Folders.h"

#include "platform/Folders.h"
#include "platform/Paths.h"

namespace virela {
namespace {

// An empty folder stays empty, as joining would otherwise yield a relative path.
std::string below(const std::string& folder, std::string_view path) {
    return folder.empty() ? folder : platform::joinPath(folder, platform::withNativeSeparators(path));
}

}  // namespace

std::string presetBaseFolder() { return below(platform::roamingDataFolder(), "Tavros/Virela"); }
std::string tuningsFolderPath() { return below(presetBaseFolder(), "Tunings"); }
std::string groovesFolder() { return below(presetBaseFolder(), "Grooves"); }
std::string lfoShapesFolder() { return below(presetBaseFolder(), "LFOs"); }

}  // namespace virela

/*
 * Lists and reads the Scala files of the Tunings folder. A requested name becomes a path under
 * that folder, links in the path are resolved, and the bytes are read only if the result still
 * lies below the resolved folder. A refused name gives nothing, while a failed read still gives
 * the name, with empty bytes.
 */
#include "library/TuningFiles.h"

#include "base/Text.h"
#include "library/FileSafety.h"
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;

constexpr std::string_view kExtension = ".scl";
constexpr std::size_t kMaxTuningFileBytes = 1'048'575;

// Resolves links as far as the path exists, and the rest by its text alone.
std::string weaklyCanonical(std::string_view path) {
    if (const ResolvedPath resolved = canonicalPath(std::string(path)); !resolved.error) return resolved.path;
    const std::string_view parent = parentPath(path);
    if (parent.empty() || parent == path) return std::string(path);

    const std::string folder = weaklyCanonical(parent);
    const std::string_view name = fileName(path);
    // The parent is already resolved, so the step up starts from the real folder and not from a
    // link that led to it.
    if (name == "..") return std::string(parentPath(folder));
    return name == "." ? folder : joinPath(folder, name);
}

}  // namespace

std::vector<std::string> listTunings() { return listFileStems(tuningsFolderPath(), "scl"); }

std::optional<TuningFile> readTuningFile(std::string_view name) {
    constexpr std::size_t kMaxNameBytes = 4096;
    const std::string folder = tuningsFolderPath();
    if (name.empty() || name.size() > kMaxNameBytes || folder.empty()) return std::nullopt;
    if (endsWithIgnoreCase(name, kExtension)) name.remove_suffix(kExtension.size());

    const std::string target =
        weaklyCanonical(withExistingCase(folder + pathSeparator() + withNativeSeparators(name) + ".scl"));
    // The trailing separator keeps out a sibling folder whose name merely begins with this
    // folder's name.
    if (!target.starts_with(weaklyCanonical(folder) + pathSeparator())) return std::nullopt;
    return TuningFile{std::string(name), readRegularFile(target, kMaxTuningFileBytes).value_or("")};
}

}  // namespace virela

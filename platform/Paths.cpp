/*
 * Splits and joins path text without asking the file system. The functions that take a path apart
 * return views into the caller's text, which must outlive them. They build on fileName, which
 * finds the last separator, and on extensionDot, which finds where a name's extension starts.
 */
#include "platform/Paths.h"

#include <algorithm>

#include "base/Text.h"

namespace virela::platform {
namespace {

// The braces make a string of these two characters, not a repeat count.
std::string separators() { return {'/', pathSeparator()}; }

// Answers the name's size when there is no extension, as for ".profile"; "a.tar.gz" gives 5.
std::size_t extensionDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == 0 || dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view path) {
    if (folder.empty() || isAbsolutePath(path)) return std::string(path);
    // Trimming first keeps separators from doubling: "/" and "a" give "/a".
    return std::string(trimEnd(folder, separators())).append(1, pathSeparator()).append(path);
}

std::string withNativeSeparators(std::string_view path) {
    std::string native(path);
    std::ranges::replace_if(
        native, [](char c) { return c == '/' || c == '\\'; }, pathSeparator());
    return native;
}

std::string_view parentPath(std::string_view path) {
    const std::string_view folder = path.substr(0, path.size() - fileName(path).size());
    const std::string_view trimmed = trimEnd(folder, separators());
    // For "/usr" the folder "/" would trim to nothing, so it is kept whole.
    return isAbsolutePath(folder) && !isAbsolutePath(trimmed) ? folder : trimmed;  // a root keeps its separator
}

// Without a separator, npos + 1 wraps to 0 and the whole path is the name.
std::string_view fileName(std::string_view path) { return path.substr(path.find_last_of(separators()) + 1); }

std::string_view fileStem(std::string_view path) {
    const std::string_view name = fileName(path);
    return name.substr(0, extensionDot(name));
}

std::string_view fileExtension(std::string_view path) {
    const std::string_view name = fileName(path);
    // The limit matters when there is no dot, since substr throws beyond the end.
    return name.substr(std::min(extensionDot(name) + 1, name.size()));
}

std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const std::string_view component = path.substr(0, path.find_first_of(separators()));
        if (!component.empty() && component != ".") components.push_back(component);
        // Takes the separator along, which the last component may lack. "a//./b" gives "a" and
        // "b", while ".." is kept.
        path.remove_prefix(std::min(component.size() + 1, path.size()));
    }
    return components;
}

bool isDeviceName(std::string_view name) {
    const std::string stem = toLower(trimEnd(name.substr(0, name.find('.')), " "));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace virela::platform

/*
 * Lists the presets below the Factory and User folders and writes such a list as JSON. listPresets
 * runs one Walk for each section, which goes down folder by folder and appends to the shared entry
 * list. An error ends the walk of its own section only.
 */
#include "library/PresetList.h"

#include <set>

#include "base/Utf8.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;

// The section itself is depth 0, so folders are entered down to depth 16.
constexpr int kMaxFolderDepth = 16;

std::string sectionName(bool isFactory) { return isFactory ? "Factory" : "User"; }

struct Walk {
    std::vector<PresetListEntry>& entries;
    bool isFactory;
    // Holds canonical paths, so a folder reached through a link counts as the same folder, and a
    // link to a parent ends the recursion. Each Walk starts with an empty set, so both sections
    // can list the same folder.
    std::set<std::string> visited{};

    std::error_code collectPresetFiles(const std::string& folder, const std::string& category, int depth) {
        const ResolvedPath resolved = canonicalPath(folder);
        // A folder whose path cannot be resolved is skipped without an error.
        if (resolved.error || !visited.insert(resolved.path).second) return {};

        const FolderListing listing = listFolder(folder);
        for (const std::string& name : listing.names) {
            const std::string path = joinPath(folder, name);
            const FileKind kind = fileKind(path);
            if (kind == FileKind::Regular && hasExtension(name, kPresetExtension)) {
                entries.push_back({std::string(fileStem(name)), path, category, isFactory});
            } else if (kind == FileKind::Folder && depth < kMaxFolderDepth) {
                const std::string inner = category.empty() ? name : category + '/' + name;
                if (const std::error_code error = collectPresetFiles(path, inner, depth + 1)) return error;
            }
        }
        // A folder without read permission is passed over; any other error travels up and stops
        // the walk.
        return listing.error == std::errc::permission_denied ? std::error_code() : listing.error;
    }
};

std::string jsonQuote(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : toValidUtf8(text)) {
        if (static_cast<unsigned char>(c) < 0x20)
            quoted += {'\\', 'u', '0', '0', "01"[c >> 4], "0123456789abcdef"[c & 15]};
        else if (c == '"' || c == '\\')
            quoted += {'\\', c};
        else
            quoted += c;
    }
    return quoted + '"';
}

}  // namespace

PresetList listPresets(const std::string& base) {
    PresetList list;
    if (base.empty()) return list;
    for (const bool isFactory : {true, false}) {
        const std::string section = joinPath(base, sectionName(isFactory));
        if (const std::error_code error = Walk{list.entries, isFactory}.collectPresetFiles(section, "", 0))
            appendErrors(list.errors, fileError("list", section, error));
    }
    return list;
}

std::string presetListJson(std::span<const PresetListEntry> entries) {
    std::string json = "[";
    for (const auto& [name, path, category, isFactory] : entries) {
        const std::string section = sectionName(isFactory);
        // The opening bracket alone has size 1, so the first entry gets no comma.
        if (json.size() > 1) json += ',';
        json += "{\"name\":" + jsonQuote(name) + ",\"path\":" + jsonQuote(path);
        json += ",\"category\":" + jsonQuote(category.empty() ? section : category);
        json += std::string(",\"isFactory\":") + (isFactory ? "true" : "false");
        json += ",\"section\":" + jsonQuote(section) + '}';
    }
    return json + ']';
}

}  // namespace virela

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/FileSafety.h"

namespace virela {

inline constexpr std::string_view kPresetExtension = "tavro";

struct PresetListEntry {
    std::string name;
    std::string path;
    std::string category;  // the folders between its section and the file, with forward slashes
    bool isFactory = false;
};

struct PresetList {
    std::vector<PresetListEntry> entries;  // Factory first, then User
    ErrorList errors;                      // what was found before an error is still listed
};

// Follows links to folders, but enters no folder twice.
PresetList listPresets(const std::string& base);

std::string presetListJson(std::span<const PresetListEntry> entries);

}  // namespace virela

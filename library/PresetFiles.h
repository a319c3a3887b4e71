#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file work behind the preset browser. The plug-in never interprets a preset: the page reads and writes the
// format. A path from the page is absolute or lies below `base`, and never reaches outside its section.
namespace virela {

struct SaveResult {
    std::string path;
    std::string error;  // a refusal or an error list; empty on success
};

// A file chosen for import: its text, or why it holds no text that could be a preset.
struct ImportedPreset {
    std::string text;
    std::string refusal;  // empty when the text was read
};

// Both give nothing for a file that cannot be read. The first reads Factory and User only, gives plain line feeds, and
// gives nothing either for what an import refuses.
std::optional<std::string> readPreset(const std::string& base, std::string_view path);
std::optional<ImportedPreset> importPreset(const std::string& path);

// These two work in User only.
SaveResult savePreset(const std::string& base, std::string_view path, std::string_view content, bool ifAbsent);
SaveResult deletePreset(const std::string& base, std::string_view path);

SaveResult exportPreset(const std::string& path, std::string_view content);

// Every preset that is written carries "flavor": "full". All other bytes stay as they are.
std::string forceFullFlavor(std::string_view text);

}  // namespace virela

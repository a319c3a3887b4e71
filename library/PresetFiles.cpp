#include "library/PresetFiles.h"

#include "base/Json.h"
#include "base/Text.h"
#include "base/Utf8.h"
#include "library/FileSafety.h"
#include "library/PresetList.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;

// Without a base there is no section, and nothing is inside it.
std::string sectionFolder(const std::string& base, std::string_view section) {
    return base.empty() ? base : joinPath(base, section);
}

std::string targetOf(const std::string& base, std::string_view path) {
    return joinPath(base, withNativeSeparators(path));
}

std::string withLineFeeds(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text.substr(i, 2) != "\r\n") result += text[i];
    return result;
}

}  // namespace

std::optional<std::string> readPreset(const std::string& base, std::string_view path) {
    const std::string file = withNativeSeparators(path);
    if (!isInsideFolder(file, sectionFolder(base, "Factory")) && !isInsideFolder(file, sectionFolder(base, "User")))
        return std::nullopt;
    const auto text = importPreset(withExistingCase(file));
    return text ? std::optional(withLineFeeds(*text)) : std::nullopt;
}

std::optional<std::string> importPreset(const std::string& path) {
    auto text = readWholeFile(path);
    return text && isValidUtf8(*text) ? text : std::nullopt;
}

SaveResult savePreset(const std::string& base, std::string_view path, std::string_view content, bool ifAbsent) {
    const std::string target = targetOf(base, path);
    const std::string refusal = checkSaveTarget(target, sectionFolder(base, "User"), ifAbsent);
    if (!refusal.empty()) return {target, refusal};
    const ErrorList errors = saveFile(target, forceFullFlavor(content));
    return {withExistingCase(target), errors};
}

SaveResult deletePreset(const std::string& base, std::string_view path) {
    const std::string target = targetOf(base, path);
    if (!isInsideFolder(target, sectionFolder(base, "User"))) return {target, std::string(kOutsideUserRefusal)};

    const std::string file = withExistingCase(target);
    const FileKind kind = fileKindUnfollowed(file);
    if ((kind != FileKind::Regular && kind != FileKind::Link) || !hasExtension(file, kPresetExtension))
        return {target, "refused: not a preset file"};
    return {target, deleteFileReporting(file)};
}

SaveResult exportPreset(const std::string& path, std::string_view content) {
    constexpr std::string_view kWrite = "write ";
    const ErrorList errors = writeFileAtomically(path, forceFullFlavor(content));
    if (errors.empty()) return {path, ""};
    return {path, "export " + errors.substr(errors.starts_with(kWrite) ? kWrite.size() : 0)};
}

std::string forceFullFlavor(std::string_view text) {
    const JsonPtr root = parseJson(text);
    const std::string_view flavor = jsonString(jsonMember(root.get(), "flavor")).value_or("");
    std::string result(text);
    const std::size_t brace = text.find('{');
    if (flavor == "full" || brace == text.npos) return result;

    if (flavor.empty()) {
        const bool isEmptyObject = trimStart(text.substr(brace + 1)).starts_with('}');
        return result.insert(brace + 1, std::string("\n  \"flavor\": \"full\"") + (isEmptyObject ? "" : ","));
    }
    const std::size_t opening = text.find('"', text.find(':', text.find("\"flavor\"", brace)));
    const std::size_t closing = opening == text.npos ? opening : text.find('"', opening + 1);
    return closing == text.npos ? result : result.replace(opening + 1, closing - opening - 1, "full");
}

}  // namespace virela

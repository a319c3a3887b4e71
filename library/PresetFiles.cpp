#include "library/PresetFiles.h"

#include <algorithm>
#include <utility>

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

std::size_t skipSpace(std::string_view text, std::size_t at) {
    return std::min(text.find_first_not_of(kWhitespace, at), text.size());
}

// Past the string that opens at `at`, with its escapes.
std::size_t skipString(std::string_view text, std::size_t at) {
    for (++at; at < text.size() && text[at] != '"'; ++at)
        if (text[at] == '\\') ++at;
    return std::min(at + 1, text.size());
}

// Past the value that starts at `at`, whatever its type.
std::size_t skipValue(std::string_view text, std::size_t at) {
    int depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            at = skipString(text, at);
            if (depth == 0) return at;
            --at;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return at;
            if (--depth == 0) return at + 1;
        } else if (depth == 0 && (c == ',' || kWhitespace.find(c) != kWhitespace.npos)) {
            return at;
        }
    }
    return at;
}

// Where the value of the member "flavor" of the object that opens at `brace` stands, as its start and length. Members
// of objects inside it are not the object's own, and nothing inside a string is a member.
std::optional<std::pair<std::size_t, std::size_t>> flavorValue(std::string_view text, std::size_t brace) {
    for (std::size_t at = skipSpace(text, brace + 1); at < text.size() && text[at] == '"';) {
        const std::size_t keyEnd = skipString(text, at);
        const std::size_t valueStart = skipSpace(text, skipSpace(text, keyEnd) + 1);  // past the colon
        const std::size_t valueEnd = skipValue(text, valueStart);
        if (text.substr(at, keyEnd - at) == "\"flavor\"") return std::pair(valueStart, valueEnd - valueStart);
        at = skipSpace(text, valueEnd);
        if (at < text.size() && text[at] == ',') at = skipSpace(text, at + 1);
    }
    return std::nullopt;
}

// UTF-16 text begins with its byte-order mark, or with a zero byte beside its first ASCII character.
bool looksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    return bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0');
}

}  // namespace

std::optional<std::string> readPreset(const std::string& base, std::string_view path) {
    const std::string file = withNativeSeparators(path);
    if (!isInsideFolder(file, sectionFolder(base, "Factory")) && !isInsideFolder(file, sectionFolder(base, "User")))
        return std::nullopt;
    const auto imported = importPreset(withExistingCase(file));
    return imported && imported->refusal.empty() ? std::optional(withLineFeeds(imported->text)) : std::nullopt;
}

std::optional<ImportedPreset> importPreset(const std::string& path) {
    // One byte beyond the limit tells a file that is too large from one that fits.
    auto bytes = readRegularFile(path, kMaxFileBytes + 1, LargerFile::Cut);
    if (!bytes) return std::nullopt;
    if (bytes->size() > kMaxFileBytes) return ImportedPreset{{}, "refused: larger than 16 MiB"};
    if (looksLikeUtf16(*bytes)) return ImportedPreset{{}, "refused: UTF-16 text, not UTF-8"};
    if (!isValidUtf8(*bytes)) return ImportedPreset{{}, "refused: not UTF-8 text"};
    return ImportedPreset{std::move(*bytes), {}};
}

SaveResult savePreset(const std::string& base, std::string_view path, std::string_view content, bool ifAbsent) {
    const std::string target = targetOf(base, path);
    const std::string refusal = checkSaveTarget(target, sectionFolder(base, "User"), ifAbsent);
    if (!refusal.empty()) return {target, refusal};
    const std::string text = forceFullFlavor(content);
    // Another instance may save to the same name between the check and the write.
    const ErrorList errors = ifAbsent ? saveNewFile(target, text) : saveFile(target, text);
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
    const cJSON* member = jsonMember(root.get(), "flavor");
    std::string result(text);
    // Only an object has a place for the member.
    const std::size_t brace = skipSpace(text, 0);
    if (jsonString(member) == "full" || !text.substr(brace).starts_with('{')) return result;

    if (const auto value = flavorValue(text, brace)) return result.replace(value->first, value->second, "\"full\"");
    if (member) return result;  // spelled in other letters, which the page does not read
    const bool isEmptyObject = trimStart(text.substr(brace + 1)).starts_with('}');
    return result.insert(brace + 1, std::string("\n  \"flavor\": \"full\"") + (isEmptyObject ? "" : ","));
}

}  // namespace virela

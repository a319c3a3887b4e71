#include "library/GrooveFiles.h"

#include "base/Text.h"
#include "library/FileSafety.h"
#include "library/ItemNames.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

std::string fileOf(const std::string& folder, std::string_view name) {
    return platform::joinPath(folder, std::string(name) + ".mid");
}

GrooveResult parseAs(std::string_view name, std::string_view bytes) {
    GrooveResult result = parseGrooveMidi(bytes);
    if (result.refusal.empty()) result.groove.name = name;
    return result;
}

}  // namespace

std::string sanitizeGrooveName(std::string_view text) {
    for (const std::string_view ending : {".midi", ".mid"}) {
        if (!endsWithIgnoreCase(text, ending)) continue;
        text.remove_suffix(ending.size());
        break;
    }
    const std::string name = sanitizeItemName(text, "");
    return name.empty() ? std::string(kDefaultGrooveName) : name;
}

std::vector<std::string> listGrooves(const std::string& folder) {
    std::vector<std::string> names = listFileStems(folder, "mid");
    std::erase_if(names, [](const std::string& name) { return name != sanitizeGrooveName(name); });
    return names;
}

GrooveResult readGroove(const std::string& folder, std::string_view name) {
    if (name != sanitizeGrooveName(name) || folder.empty()) return {.refusal = "name"};
    const auto bytes = platform::readRegularFile(withExistingCase(fileOf(folder, name)), kMaxGrooveFileBytes);
    return bytes ? parseAs(name, *bytes) : GrooveResult{.refusal = "file"};
}

GrooveResult importGroove(const std::string& folder, std::string_view name, std::string_view base64) {
    const std::string cleanName = sanitizeGrooveName(name);
    if (platform::isDeviceName(cleanName)) return {.refusal = "reserved name"};
    const auto bytes = base64Decode(base64);
    if (!bytes) return {.refusal = "bytes"};

    const GrooveResult result = parseAs(cleanName, *bytes);
    if (!result.refusal.empty()) return result;
    const bool written = !folder.empty() && saveFile(fileOf(folder, cleanName), *bytes).empty();
    return written ? result : GrooveResult{.refusal = "write"};
}

std::optional<std::string> base64Decode(std::string_view text) {
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string_view digits = trimEnd(text, "=");
    if (text.size() - digits.size() > 2 || digits.size() * 6 / 8 > kMaxGrooveFileBytes) return std::nullopt;

    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char digit : digits) {
        const std::size_t value = kDigits.find(digit);
        if (value == kDigits.npos) return std::nullopt;
        bits = bits << 6 | static_cast<unsigned>(value);
        for (count += 6; count >= 8; count -= 8) bytes += static_cast<char>(bits >> (count - 8));
    }
    return bytes;
}

}  // namespace virela

/*
 * Lists, reads and imports grooves kept as MIDI files, with the sanitised name as the link between
 * a groove and its file. Import decodes and parses the bytes before it stores them, so a refused
 * file never reaches the folder. Failures come back as a short word in `refusal`.
 */
#include "library/GrooveFiles.h"

#include "base/Base64.h"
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
    // At most one ending is removed: "A.mid.mid" goes on as "A.mid".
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
    // `readGroove` refuses names that sanitising would change, so they are not offered.
    std::erase_if(names, [](const std::string& name) { return name != sanitizeGrooveName(name); });
    return names;
}

GrooveResult readGroove(const std::string& folder, std::string_view name) {
    if (name != sanitizeGrooveName(name) || folder.empty()) return {.refusal = "name"};
    // The listing accepts the extension in any letter case, so "BASS.MID" must be found although
    // `fileOf` asks for "BASS.mid".
    const auto bytes = platform::readRegularFile(withExistingCase(fileOf(folder, name)), kMaxGrooveFileBytes);
    return bytes ? parseAs(name, *bytes) : GrooveResult{.refusal = "file"};
}

GrooveResult importGroove(const std::string& folder, std::string_view name, std::string_view base64) {
    const std::string cleanName = sanitizeGrooveName(name);
    // Windows takes a name such as CON for a device even with an extension.
    if (platform::isDeviceName(cleanName)) return {.refusal = "reserved name"};
    const auto bytes = base64Decode(base64);
    if (!bytes || bytes->size() > kMaxGrooveFileBytes) return {.refusal = "bytes"};

    const GrooveResult result = parseAs(cleanName, *bytes);
    if (!result.refusal.empty()) return result;
    const bool written = !folder.empty() && saveFile(fileOf(folder, cleanName), *bytes).empty();
    return written ? result : GrooveResult{.refusal = "write"};
}

}  // namespace virela

/*
 * Keeps each LFO shape as a small JSON file. A name has to pass isClean or isUsable before it
 * becomes part of a path, and each operation on a single shape answers with an error word or an
 * empty string. Saving puts a format and a version in front of the record's JSON; loading checks
 * those two before it hands the tree to lfoShapeFromJson.
 */
#include "library/LfoShapeFiles.h"

#include "base/Json.h"
#include "library/FileSafety.h"
#include "library/ItemNames.h"
#include "library/RecordJson.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;

constexpr std::string_view kExtension = "tavrolfo";
constexpr std::string_view kFormat = "virela-lfo-shape";
constexpr std::size_t kMaxShapeFileBytes = 16'384;

// A name must equal its own sanitized form, so it holds only capitals, digits, hyphens and single
// spaces, and no dot or separator can reach a path.
bool isClean(std::string_view name) { return !name.empty() && name == sanitizeLfoShapeName(name); }
bool isUsable(std::string_view name) { return isClean(name) && !isDeviceName(name); }

std::string fileOf(const std::string& folder, std::string_view name) {
    return joinPath(folder, std::string(name).append(".").append(kExtension));
}

std::string storedFileOf(const std::string& folder, std::string_view name) {
    return withExistingCase(fileOf(folder, name));
}

// A query that fails may be hiding a file.
bool mayExist(const std::string& folder, std::string_view name) {
    return fileKind(storedFileOf(folder, name)) != FileKind::NotFound;
}

// The shape's own JSON from its name on, which leaves out "drawn".
std::string fileText(const LfoShape& shape) {
    const std::string json = lfoShapeToJson(shape);
    // Needs at least one point, since an empty shape's JSON is "null" and has no name to cut at;
    // saveLfoShape checks this first.
    return "{\"format\":\"" + std::string(kFormat) + "\",\"version\":1," + json.substr(json.find("\"name\""));
}

}  // namespace

std::vector<std::string> listLfoShapes(const std::string& folder) {
    std::vector<std::string> names = listFileStems(folder, kExtension);
    std::erase_if(names, [](const std::string& name) { return !isUsable(name); });
    return names;
}

std::string saveLfoShape(const std::string& folder, std::string_view name, LfoShape shape, bool overwrite) {
    if (!isClean(name)) return "name";
    if (isDeviceName(name)) return "reserved name";
    if (shape.pointCount == 0) return "nothing drawn";
    if (folder.empty()) return "folder";
    if (!overwrite && mayExist(folder, name)) return "exists";
    shape.name = name;
    return saveFile(fileOf(folder, name), fileText(shape)).empty() ? "" : "write";
}

// A refusal up to the version check leaves the caller's shape untouched; a fault in the shape
// itself leaves it empty.
std::string loadLfoShape(const std::string& folder, std::string_view name, LfoShape& shape) {
    if (!isUsable(name) || folder.empty()) return "name";
    const JsonPtr root = parseJson(readRegularFile(storedFileOf(folder, name), kMaxShapeFileBytes).value_or(""));
    if (!cJSON_IsObject(root.get())) return "file";
    if (jsonString(jsonMember(root.get(), "format")) != kFormat) return "format";
    if (jsonNumber(jsonMember(root.get(), "version")) != 1.0) return "version";

    // The file leaves this member out, yet readShape refuses a shape without it.
    setJsonMember(root.get(), "drawn", cJSON_CreateTrue());
    if (std::string error; !lfoShapeFromJson(root.get(), shape, error)) return error;
    shape.name = name;
    return {};
}

std::string renameLfoShape(const std::string& folder, std::string_view from, std::string_view to) {
    if (!isUsable(from) || !isUsable(to) || folder.empty()) return "name";
    const std::string source = storedFileOf(folder, from);
    if (fileKind(source) != FileKind::Regular) return "file";
    // With equal names the file found would be the source itself, so the check would refuse a
    // rename that only changes its letter case.
    if (from != to && mayExist(folder, to)) return "exists";

    // By way of a third name, so that a change of letter case alone also takes effect.
    const std::string aside = fileOf(folder, '.' + std::string(from)) + ".rename";
    if (renameFile(source, aside)) return "file";
    if (!renameFile(aside, fileOf(folder, to))) return {};
    // Puts the file back under its old name, since listLfoShapes drops a name with a leading dot.
    renameFile(aside, source);
    return "file";
}

std::string deleteLfoShape(const std::string& folder, std::string_view name) {
    if (!isUsable(name) || folder.empty()) return "name";
    return removeEntry(storedFileOf(folder, name)) ? "file" : "";
}

}  // namespace virela

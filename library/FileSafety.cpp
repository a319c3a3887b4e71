/*
 * Puts new content on disk by writing a temporary file beside the target and renaming it, and
 * checks the names and paths that lead there. `saveFile` lets the rename replace an older file,
 * while `saveNewFile` does not; both then see to the letter case of the entry. Failures travel as
 * text in an `ErrorList`, where empty means success. The only state kept between calls is the
 * counter behind the temporary names.
 */
#include "library/FileSafety.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "base/Text.h"
#include "dsp/Random.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;

constexpr int kTemporaryNameAttempts = 16;
constexpr std::string_view kTemporarySuffix = ".tmp";

bool isForbiddenInName(char c) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for a control character. The slash is not listed because `checkSaveTarget` joins
    // components with it.
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

// The entry of the folder that a name means: the exact one if it is there, else one in another letter case.
std::string existingSpelling(const std::string& folder, std::string_view name) {
    const std::vector<std::string> names = listFolder(folder).names;
    const auto variant = std::ranges::find_if(names, [&](const auto& other) { return equalsIgnoreCase(other, name); });
    // An exact match wins even when a variant is listed before it. With neither, the name comes
    // back as it was given.
    const bool exact = std::ranges::find(names, name) != names.end();
    return exact || variant == names.end() ? std::string(name) : *variant;
}

// Other processes write to the same folders, so the name only has to be unlikely: the file is created exclusively.
std::string temporaryName(const std::string& target) {
    static std::atomic<std::uint32_t> counter{0};
    const auto ticks = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // `isTemporaryNameOf` recognises this form, a dot, decimal digits and the suffix, so the two
    // must change together.
    return target + '.' + std::to_string(lowbias32(ticks) ^ lowbias32(++counter)) + std::string(kTemporarySuffix);
}

// Writes the content to a temporary file beside the target, which `place` then moves to the target.
template <typename Place>
ErrorList writeThroughTemporary(const std::string& target, std::string_view content, Place place) {
    if (const std::string folder(parentPath(target)); !folder.empty())
        if (const std::error_code error = createFolders(folder)) return fileError("mkdir", folder, error);

    std::string temporary;
    std::error_code error;
    int attempts = 0;
    // Only a name already taken leads to another try, sixteen writes at most. Any other error ends
    // the loop at once.
    do {
        temporary = temporaryName(target);
        error = writeNewFile(temporary, content);
    } while (error == std::errc::file_exists && ++attempts < kTemporaryNameAttempts);
    if (error) return fileError("write", temporary, error);

    error = place(temporary);
    if (!error) return {};
    // The outcome of this removal is ignored, so that the caller learns why the target could not
    // be written.
    removeEntry(temporary);
    return fileError("write", target, error);
}

}  // namespace

void appendErrors(ErrorList& list, const ErrorList& more) {
    if (!list.empty() && !more.empty()) list += "; ";
    list += more;
}

ErrorList fileError(std::string_view operation, std::string_view path, std::error_code error) {
    ErrorList entry = std::string(operation).append(" ").append(path);
    return error ? entry + ": " + errorMessage(error) : entry;
}

bool isInsideFolder(std::string_view child, std::string_view folder) {
    // Comparing whole components keeps "/a/User2/x" out of "/a/User", which a comparison of
    // leading characters would let in. The size test must come before std::equal, which reads as
    // many components of the child as the folder has.
    const auto inner = pathComponents(child);
    const auto outer = pathComponents(folder);
    return !folder.empty() && isAbsolutePath(child) == isAbsolutePath(folder) && inner.size() > outer.size() &&
           std::ranges::find(inner, "..") == inner.end() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool hasReservedDeviceName(std::string_view relativePath) {
    return std::ranges::any_of(pathComponents(relativePath), isDeviceName);
}

bool hasExtension(std::string_view path, std::string_view extension) {
    return equalsIgnoreCase(fileExtension(path), extension);
}

std::string withExistingCase(const std::string& path) {
    std::string known = path;
    std::vector<std::string> missing;
    // Strips names off the end until something is found, then rebuilds downwards from there. If
    // only "/lib/User" exists and case counts, "/lib/user/bass.mid" shrinks to "/lib", and "user"
    // becomes "User" before "bass.mid" is looked up inside it. A path that is found at once
    // returns unchanged. The tests on the parent end the walk at the root or at a bare name.
    while (fileKindUnfollowed(known) == FileKind::NotFound && !parentPath(known).empty() &&
           parentPath(known) != known) {
        missing.emplace_back(fileName(known));
        known.resize(parentPath(known).size());
    }
    for (; !missing.empty(); missing.pop_back()) known = joinPath(known, existingSpelling(known, missing.back()));
    return known;
}

std::vector<std::string> listFileStems(const std::string& folder, std::string_view extension) {
    std::vector<std::string> stems;
    if (folder.empty()) return stems;
    for (const std::string& name : listFolder(folder).names)
        if (hasExtension(name, extension) && fileKind(joinPath(folder, name)) == FileKind::Regular)
            stems.emplace_back(fileStem(name));
    std::ranges::sort(stems);
    return stems;
}

// Containment is tested first, because the loop below skips as many components as the folder has.
// Only the part beneath the folder is held to the rules for names, so the colon of a drive such as
// "C:" does no harm. With `newFileOnly`, a file in another letter case counts as existing too.
std::string checkSaveTarget(const std::string& target, std::string_view folder, bool newFileOnly) {
    if (!isInsideFolder(target, folder)) return std::string(kOutsideUserRefusal);

    const auto components = pathComponents(target);
    std::string relative;
    for (std::size_t i = pathComponents(folder).size(); i < components.size(); ++i)
        relative.append(components[i]) += '/';
    if (hasReservedDeviceName(relative)) return "refused: reserved name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    if (std::ranges::any_of(relative, isForbiddenInName))
        return "refused: a name Windows cannot hold (< > : \" | ? * or a control character)";

    // A query that fails may be hiding a file.
    return newFileOnly && fileKind(withExistingCase(target)) != FileKind::NotFound ? std::string(kExistsRefusal) : "";
}

ErrorList writeFileAtomically(const std::string& target, std::string_view content, ReadOnly readOnly) {
    return writeThroughTemporary(target, content,
                                 [&](const std::string& temporary) { return renameFile(temporary, target, readOnly); });
}

bool isTemporaryNameOf(std::string_view name, std::string_view targetName) {
    if (!name.starts_with(targetName) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(targetName.size());
    name.remove_suffix(kTemporarySuffix.size());
    // The largest 32-bit number, 4294967295, has ten digits, which with the dot makes the limit of
    // eleven.
    return name.size() > 1 && name.size() <= 11 && name.front() == '.' &&
           std::ranges::all_of(name.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

ErrorList fixFileNameCase(const std::string& target) {
    const std::string folder(parentPath(target));
    const std::string spelling = existingSpelling(folder, fileName(target));
    const std::string sibling = joinPath(folder, spelling);
    // The spellings agree both when the exact name is there and when nothing matches. Entries that
    // are not regular files keep their spelling.
    if (spelling == fileName(target) || fileKindUnfollowed(sibling) != FileKind::Regular) return {};

    // By way of a third name, because a file system that ignores case may take the direct rename for none.
    const std::string aside = target + ".case-tmp";
    if (const std::error_code error = renameFile(sibling, aside)) return fileError("rename", sibling, error);
    const std::error_code error = renameFile(aside, target);
    if (!error) return {};

    ErrorList errors = fileError("rename", target, error);
    // Puts the file back under its old name. If that fails as well, both errors are reported and
    // the file still bears the third name.
    if (const std::error_code back = renameFile(aside, sibling))
        appendErrors(errors, fileError("restore", sibling, back));
    return errors;
}

// With "bass" on disk and "Bass" as the target, the content replaces "bass", which is then
// renamed. Writing straight to "Bass" would leave two files where case counts. The second step
// takes its folder from `existing`, since the target's own spelling of the folder may not be on
// disk.
ErrorList saveFile(const std::string& target, std::string_view content) {
    const std::string existing = withExistingCase(target);
    const ErrorList errors = writeFileAtomically(existing, content);
    return errors.empty() ? fixFileNameCase(joinPath(parentPath(existing), fileName(target))) : errors;
}

ErrorList saveNewFile(const std::string& target, std::string_view content) {
    // Set inside the callback because `writeThroughTemporary` returns only text. Running out of
    // temporary names is also a file_exists error, but it leaves this false and is reported as a
    // failed write.
    bool existed = false;
    const ErrorList errors = writeThroughTemporary(target, content, [&](const std::string& temporary) {
        const std::error_code error = renameWithoutReplacing(temporary, target);
        existed = error == std::errc::file_exists;
        return error;
    });
    if (existed) return std::string(kExistsRefusal);
    return errors.empty() ? fixFileNameCase(target) : errors;
}

ErrorList deleteFileReporting(const std::string& path) {
    const std::error_code error = removeEntry(path);
    return error ? fileError("delete", path, error) : ErrorList();
}

std::optional<std::string> readWholeFile(const std::string& path) { return readRegularFile(path, kMaxFileBytes); }

}  // namespace virela

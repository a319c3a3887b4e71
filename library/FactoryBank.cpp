#include "library/FactoryBank.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/Text.h"
#include "base/Utf8.h"
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela {
namespace {

using namespace platform;
using resources::FactoryBankEntry;

constexpr std::string_view kStampFile = ".factory-bank";
constexpr std::string_view kLockFile = ".factory-bank.lock";
// Longer than any rewrite of Factory takes. A process that keeps the lock longer is stuck, and is not waited for.
constexpr auto kSeedLockPatience = std::chrono::seconds(5);

// Hosts that scan plug-ins in parallel make instances on several threads.
std::mutex seedMutex;
std::string lastSeedStatus;

bool isBankRowIn(std::string_view path, const std::string& folder) {
    return path.starts_with(folder + '/') && path.find("..") == path.npos;
}

std::vector<FactoryBankEntry> rowsOf(FactoryBank bank, const std::string& folder,
                                     std::initializer_list<std::string_view> extensions) {
    std::vector<FactoryBankEntry> rows;
    for (const FactoryBankEntry& row : bank) {
        if (!isBankRowIn(row.relPath, folder)) continue;
        if (!isValidUtf8(row.relPath)) throw std::runtime_error("a path in the bank is not UTF-8");
        for (const std::string_view extension : extensions)
            if (hasExtension(row.relPath, extension)) rows.push_back(row);
    }
    return rows;
}

std::string pathOf(const std::string& base, const FactoryBankEntry& row) {
    return joinPath(base, withNativeSeparators(row.relPath));
}

std::string readBankStamp(const std::string& base) {
    return std::string(trim(readWholeFile(joinPath(base, kStampFile)).value_or("")));
}

ErrorList replaceLinkByFolder(const std::string& path) {
    if (fileKindUnfollowed(path) != FileKind::Link) return {};
    std::error_code error = removeEntry(path);
    if (!error) error = createFolders(path);
    return error ? fileError("unlink factory", path, error) : ErrorList();
}

// Refuses a Factory that is anything but the folder of that name directly inside the base.
ErrorList guardWipe(const std::string& base, const std::string& factory) {
    const FileKind kind = fileKindUnfollowed(factory);
    const ResolvedPath resolvedBase = canonicalPath(base);
    if (!resolvedBase.error && kind == FileKind::NotFound) return {};

    const ResolvedPath resolved = canonicalPath(factory);
    const std::error_code error = resolvedBase.error ? resolvedBase.error : resolved.error;
    const bool inPlace =
        !error && kind != FileKind::Junction && resolved.path == joinPath(resolvedBase.path, "Factory");
    return inPlace ? ErrorList() : fileError("wipe refused (path guard)", factory, error);
}

ErrorList rewriteFactory(const std::string& base, FactoryBank presets, std::string_view stamp) {
    const std::string factory = joinPath(base, "Factory");
    if (presets.empty()) return fileError("factory seed skipped (bundle has no presets)", factory);

    ErrorList errors = replaceLinkByFolder(factory);
    const ErrorList refusal = guardWipe(base, factory);
    appendErrors(errors, refusal);
    if (!refusal.empty()) return errors;
    // Factory and the stamp are the plug-in's own, so a mark of read-only does not keep them.
    if (const std::error_code error = removeTree(factory, ReadOnly::Override))
        appendErrors(errors, fileError("wipe", factory, error));

    ErrorList unwritten;
    for (const FactoryBankEntry& row : presets)
        appendErrors(unwritten, writeFileAtomically(pathOf(base, row), row.data, ReadOnly::Override));
    // Without the stamp, the next seeding tries again.
    const std::string stampFile = joinPath(base, kStampFile);
    appendErrors(errors, unwritten.empty() ? writeFileAtomically(stampFile, stamp, ReadOnly::Override) : unwritten);
    return errors;
}

ErrorList addTunings(const std::string& base, FactoryBank bank) {
    ErrorList errors;
    if (!listFileStems(joinPath(base, "Tunings"), "scl").empty()) return errors;
    for (const FactoryBankEntry& row : rowsOf(bank, "Tunings", {"scl", "tun"})) {
        const std::string path = pathOf(base, row);
        if (fileKindUnfollowed(withExistingCase(path)) == FileKind::NotFound)
            appendErrors(errors, writeFileAtomically(path, row.data));
    }
    return errors;
}

}  // namespace

ErrorList seedPresetFolders(const std::string& base, FactoryBank bank, std::string_view stamp) {
    if (!isAbsolutePath(base)) return "seed refused (no absolute preset base)";
    // Processes that start together after an update would otherwise wipe and write Factory at the same time.
    createFolders(base);
    const FileLock lock(joinPath(base, kLockFile), kSeedLockPatience);

    ErrorList errors;
    for (const char* name : {"Factory", "User", "Tunings"}) {
        const std::string folder = joinPath(base, name);
        if (const std::error_code error = createFolders(folder))
            appendErrors(errors, fileError("mkdir", folder, error));
    }
    const auto presets = rowsOf(bank, "Factory", {"tavro"});
    if (readBankStamp(base) != stamp) appendErrors(errors, rewriteFactory(base, presets, stamp));
    appendErrors(errors, addTunings(base, bank));
    return errors;
}

std::string factoryBankStamp(FactoryBank bank) {
    std::uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
    const auto add = [&](std::uint64_t value) { hash = (hash ^ value) * 0x100000001B3u; };
    for (const FactoryBankEntry& row : bank) {
        for (const std::string_view text : {row.relPath, row.data}) {
            add(text.size());
            for (const char byte : text) add(static_cast<unsigned char>(byte));
        }
    }
    std::string stamp;
    for (int shift = 60; shift >= 0; shift -= 4) stamp += "0123456789abcdef"[hash >> shift & 15];
    return stamp;
}

void seedFactoryBank() {
    const std::scoped_lock lock(seedMutex);
    try {
        static const std::string stamp = factoryBankStamp(resources::factoryBank());
        lastSeedStatus = seedPresetFolders(presetBaseFolder(), resources::factoryBank(), stamp);
    } catch (const std::exception& error) {
        lastSeedStatus = std::string("seed threw: ") + error.what();
    } catch (...) {
        lastSeedStatus = "seed threw";
    }
}

std::string seedStatus() {
    const std::scoped_lock lock(seedMutex);
    return lastSeedStatus;
}

}  // namespace virela

#include "library/FactoryBank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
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
constexpr std::string_view kFreshFolder = ".factory-bank.new";
constexpr std::string_view kOldFolder = ".factory-bank.old";
constexpr std::string_view kFactoryPrefix = "Factory/";
// Far longer than a rewrite of Factory takes even on a slow disk. A process that keeps the lock longer is stuck, and
// the next start tries again.
constexpr auto kSeedLockPatience = std::chrono::seconds(30);
constexpr auto kSeedLockPoll = std::chrono::milliseconds(50);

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

// Every folder of a tree, the deepest first.
std::vector<std::string> foldersOf(const std::string& root) {
    std::vector<std::string> found{root};
    for (std::size_t next = 0; next < found.size(); ++next)
        for (const std::string& name : listFolder(found[next]).names)
            if (const std::string path = joinPath(found[next], name); fileKindUnfollowed(path) == FileKind::Folder)
                found.push_back(path);
    std::ranges::reverse(found);
    return found;
}

// Moves every entry of one folder into another that does not hold it yet. The first failure is the answer.
std::error_code moveEntries(const std::string& from, const std::string& to) {
    const FolderListing listing = listFolder(from);
    std::error_code firstError = listing.error;
    for (const std::string& name : listing.names) {
        const std::error_code error = renameWithoutReplacing(joinPath(from, name), joinPath(to, name));
        if (!firstError) firstError = error;
    }
    return firstError;
}

// The bank is written into a folder of its own and only then takes the place of what Factory held, so that Factory
// holds the old bank or the new one, and never a part of either for longer than the few renames take. Only the
// holder of the seeding lock uses the two folders beside the stamp.
ErrorList rewriteFactory(const std::string& base, FactoryBank presets, std::string_view stamp) {
    const std::string factory = joinPath(base, "Factory");
    if (presets.empty()) return fileError("factory seed skipped (bundle has no presets)", factory);

    ErrorList errors = replaceLinkByFolder(factory);
    const ErrorList refusal = guardWipe(base, factory);
    appendErrors(errors, refusal);
    if (!refusal.empty()) return errors;

    // What a process that stopped half-way left behind.
    const std::string fresh = joinPath(base, kFreshFolder), old = joinPath(base, kOldFolder);
    for (const std::string& leftover : {fresh, old}) removeTree(leftover, ReadOnly::Override);

    ErrorList unwritten;
    for (const FactoryBankEntry& row : presets) {
        const std::string path = joinPath(fresh, withNativeSeparators(row.relPath.substr(kFactoryPrefix.size())));
        appendErrors(unwritten, writeFileAtomically(path, row.data));
    }
    for (const std::string& folder : foldersOf(fresh))
        if (const std::error_code error = syncFolder(folder))
            appendErrors(unwritten, fileError("write", folder, error));

    // Factory and the stamp are the plug-in's own, so a mark of read-only does not keep them.
    if (std::error_code error = createFolders(old); error || (error = moveEntries(factory, old)))
        appendErrors(errors, fileError("wipe", factory, error));
    if (const std::error_code error = removeTree(old, ReadOnly::Override))
        appendErrors(errors, fileError("wipe", factory, error));
    std::error_code error = moveEntries(fresh, factory);
    if (!error) error = syncFolder(factory);
    if (error) appendErrors(unwritten, fileError("write", factory, error));
    removeTree(fresh, ReadOnly::Override);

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

// The holder of the seeding lock, or nothing when another process keeps it for longer than a rewrite takes, or when
// the wait is given up. A lock file that cannot be opened at all keeps nobody out.
std::unique_ptr<FileLock> waitForSeedLock(const std::string& base, const std::atomic<bool>& giveUp) {
    const auto deadline = std::chrono::steady_clock::now() + kSeedLockPatience;
    for (;;) {
        auto lock = std::make_unique<FileLock>(joinPath(base, kLockFile), kSeedLockPoll);
        if (lock->isHeld() || !lock->isOpen()) return lock;
        if (giveUp || std::chrono::steady_clock::now() >= deadline) return nullptr;
    }
}

ErrorList seedFolders(const std::string& base, FactoryBank bank, std::string_view stamp,
                      const std::atomic<bool>& giveUp) {
    if (!isAbsolutePath(base)) return "seed refused (no absolute preset base)";
    ErrorList errors;
    for (const char* name : {"Factory", "User", "Tunings"}) {
        const std::string folder = joinPath(base, name);
        if (const std::error_code error = createFolders(folder))
            appendErrors(errors, fileError("mkdir", folder, error));
    }
    const auto presets = rowsOf(bank, "Factory", {"tavro"});
    if (readBankStamp(base) != stamp) {
        // Processes that start together after an update would otherwise rewrite Factory at the same time. The one
        // that waited finds the bank written.
        const auto lock = waitForSeedLock(base, giveUp);
        if (lock && readBankStamp(base) != stamp) appendErrors(errors, rewriteFactory(base, presets, stamp));
    }
    appendErrors(errors, addTunings(base, bank));
    return errors;
}

// Seeding in this process: the outcome of the latest, and the thread of a rewrite.
struct Seeder {
    std::mutex mutex;  // hosts that scan plug-ins in parallel make instances on several threads
    std::string status;
    std::thread rewrite;
    std::atomic<bool> rewriting{false};
    std::atomic<bool> giveUp{false};
    std::atomic<unsigned> rounds{0};

    // A host that unloads the module without ending it leaves a rewrite that still runs, which Windows cannot wait
    // for here.
    ~Seeder() {
        giveUp = true;
        if (!rewrite.joinable()) return;
        if (rewriting)
            rewrite.detach();
        else
            rewrite.join();
    }
};

Seeder seeder;

const std::string& moduleBankStamp() {
    static const std::string stamp = factoryBankStamp(resources::factoryBank());
    return stamp;
}

std::string seedCaught(const std::string& base, std::string_view stamp, const std::atomic<bool>& giveUp) {
    try {
        return seedFolders(base, resources::factoryBank(), stamp, giveUp);
    } catch (const std::exception& error) {
        return std::string("seed threw: ") + error.what();
    } catch (...) {
        return "seed threw";
    }
}

}  // namespace

ErrorList seedPresetFolders(const std::string& base, FactoryBank bank, std::string_view stamp) {
    const std::atomic<bool> waitAsLongAsItTakes{false};
    return seedFolders(base, bank, stamp, waitAsLongAsItTakes);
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
    const std::scoped_lock lock(seeder.mutex);
    if (seeder.rewriting) return;  // which reports when it ends
    if (seeder.rewrite.joinable()) seeder.rewrite.join();
    std::string base;
    try {
        base = presetBaseFolder();
        // Only a rewrite waits for the disk and for other processes.
        if (!isAbsolutePath(base) || readBankStamp(base) == moduleBankStamp()) {
            seeder.status = seedCaught(base, moduleBankStamp(), seeder.giveUp);
            return;
        }
        seeder.giveUp = false;
        seeder.rewriting = true;
        seeder.rewrite = std::thread([base, stamp = moduleBankStamp()] {
            std::string status = seedCaught(base, stamp, seeder.giveUp);
            const std::scoped_lock lock(seeder.mutex);
            seeder.status = std::move(status);
            ++seeder.rounds;
            seeder.rewriting = false;
        });
    } catch (const std::exception& error) {  // no thread, or no memory
        seeder.rewriting = false;
        seeder.status = std::string("seed threw: ") + error.what();
    }
}

void finishSeeding() {
    std::thread rewrite;
    {
        const std::scoped_lock lock(seeder.mutex);
        seeder.giveUp = true;
        rewrite = std::move(seeder.rewrite);
    }
    if (rewrite.joinable()) rewrite.join();
}

unsigned seedingRounds() { return seeder.rounds; }

std::string seedStatus() {
    const std::scoped_lock lock(seeder.mutex);
    return seeder.status;
}

}  // namespace virela

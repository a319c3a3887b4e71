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
// Lies in the base while the bank's tunings are being added, so that a start after a cut completes them.
constexpr std::string_view kTuningsMark = ".factory-bank.tunings";
constexpr std::string_view kFactoryPrefix = "Factory/";
// How long one step of seeding goes on writing before it leaves the rest to the next: one file at least.
constexpr auto kSeedStepBudget = std::chrono::milliseconds(10);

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

// The first Scala file is enough: a user's Tunings may hold thousands.
bool holdsScalaFile(const std::string& folder) {
    return std::ranges::any_of(listFolder(folder).names, [&](const std::string& name) {
        return hasExtension(name, "scl") && fileKind(joinPath(folder, name)) == FileKind::Regular;
    });
}

// Removes the temporary files that writing the given names left in a folder when a process stopped half-way.
void removeTemporariesOf(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& entry : listFolder(folder).names)
        if (std::ranges::any_of(names, [&](const std::string& name) { return isTemporaryNameOf(entry, name); }))
            removeEntry(joinPath(folder, entry), ReadOnly::Override);
}

ErrorList addTuning(const std::string& base, const FactoryBankEntry& row) {
    const std::string path = pathOf(base, row);
    if (fileKindUnfollowed(withExistingCase(path)) != FileKind::NotFound) return {};
    return writeFileAtomically(path, row.data);
}

// One seeding, in steps that each wait for the disk only a little, so that the thread that takes them, the host's main
// thread between its other work, never stalls. The bank is written into a folder of its own and only then takes the
// place of what Factory held, so that Factory holds the old bank or the new one, and never a part of either for
// longer than the few renames take. Only the holder of the seeding lock uses the two folders beside the stamp. A
// seeding given up between two steps leaves the stamp as it was, and the next start rewrites the bank again. The bank's
// tunings go only into a Tunings folder without a Scala file, and a mark beside the stamp says, until the last is on
// the disk, that they are being added, so that a start after a cut adds the rest. The holder of the lock also removes
// the temporary files that a process which stopped half-way left of the stamp, the mark and the tunings.
class Seeding {
public:
    Seeding(std::string base, FactoryBank bank, std::string_view stamp, std::chrono::steady_clock::duration patience)
        : base_(std::move(base)),
          stamp_(stamp),
          factory_(joinPath(base_, "Factory")),
          fresh_(joinPath(base_, kFreshFolder)),
          old_(joinPath(base_, kOldFolder)),
          lockDeadline_(std::chrono::steady_clock::now() + patience) {
        if (!isAbsolutePath(base_)) {
            errors_ = "seed refused (no absolute preset base)";
            return;
        }
        for (const char* name : {"Factory", "User", "Tunings"}) {
            const std::string folder = joinPath(base_, name);
            if (const std::error_code error = createFolders(folder))
                appendErrors(errors_, fileError("mkdir", folder, error));
        }
        presets_ = rowsOf(bank, "Factory", {"tavro"});
        tunings_ = rowsOf(bank, "Tunings", {"scl", "tun"});
        if (readBankStamp(base_) == stamp_)
            startTunings();
        else
            stage_ = Stage::Lock;
    }

    bool done() const { return stage_ == Stage::Done; }
    // Once it has found the bank's lock held by another process, until it takes it or gives up.
    bool waitsForAnotherProcess() const { return stage_ == Stage::Lock && lockRefused_; }
    const ErrorList& errors() const { return errors_; }

    // Goes on until the step has kept its caller for the given time, ends, or waits for another process.
    void step(std::chrono::steady_clock::duration budget) {
        const auto end = std::chrono::steady_clock::now() + budget;
        do takeOneStep();
        while (!done() && stage_ != Stage::Lock && std::chrono::steady_clock::now() < end);
    }

private:
    enum class Stage { Lock, Prepare, Write, SyncFolders, Swap, RemoveOld, Stamp, Tunings, Done };

    void takeOneStep() {
        switch (stage_) {
            case Stage::Lock: return tryForLock();
            case Stage::Prepare: return prepare();
            case Stage::Write: return writeNextPreset();
            case Stage::SyncFolders: return syncNextFolder();
            case Stage::Swap: return swap();
            case Stage::RemoveOld: return removeOld();
            case Stage::Stamp: return writeStamp();
            case Stage::Tunings: return addNextTuning();
            case Stage::Done: return;
        }
    }

    // Processes that start together after an update would otherwise rewrite Factory at the same time. The one that
    // waited finds the bank written. A process that keeps the lock for longer than a rewrite takes is stuck: this one
    // gives up and says so, and the next start tries again. Each step tries once and never waits: how often it is
    // tried is the caller's to choose. A lock file that cannot be opened at all keeps nobody out.
    void tryForLock() {
        const auto now = std::chrono::steady_clock::now();
        lock_ = std::make_unique<FileLock>(joinPath(base_, kLockFile), std::chrono::milliseconds(0));
        if (lock_->isHeld() || !lock_->isOpen()) {
            removeLeftovers();
            if (readBankStamp(base_) == stamp_) return finishRewrite({});
            stage_ = Stage::Prepare;
            return;
        }
        lock_.reset();
        lockRefused_ = true;
        if (now < lockDeadline_) return;
        if (readBankStamp(base_) != stamp_)
            appendErrors(errors_, fileError("factory seed gave up (the bank is locked by another process)",
                                            joinPath(base_, kLockFile)));
        startTunings();
    }

    void prepare() {
        if (presets_.empty()) return finishRewrite(fileError("factory seed skipped (bundle has no presets)", factory_));
        appendErrors(errors_, replaceLinkByFolder(factory_));
        if (const ErrorList refusal = guardWipe(base_, factory_); !refusal.empty()) return finishRewrite(refusal);
        // What a process that stopped half-way left behind.
        for (const std::string& leftover : {fresh_, old_}) removeTree(leftover, ReadOnly::Override);
        next_ = 0;
        stage_ = Stage::Write;
    }

    void writeNextPreset() {
        const FactoryBankEntry& row = presets_[next_++];
        const std::string path = joinPath(fresh_, withNativeSeparators(row.relPath.substr(kFactoryPrefix.size())));
        appendErrors(unwritten_, writeFileAtomically(path, row.data));
        if (next_ < presets_.size()) return;
        folders_ = foldersOf(fresh_);
        next_ = 0;
        stage_ = Stage::SyncFolders;
    }

    void syncNextFolder() {
        if (next_ < folders_.size()) {
            const std::string& folder = folders_[next_++];
            if (const std::error_code error = syncFolder(folder))
                appendErrors(unwritten_, fileError("write", folder, error));
        }
        if (next_ >= folders_.size()) stage_ = Stage::Swap;
    }

    void swap() {
        // Factory and the stamp are the plug-in's own, so a mark of read-only does not keep them.
        if (std::error_code error = createFolders(old_); error || (error = moveEntries(factory_, old_)))
            appendErrors(errors_, fileError("wipe", factory_, error));
        std::error_code error = moveEntries(fresh_, factory_);
        if (!error) error = syncFolder(factory_);
        if (error) appendErrors(unwritten_, fileError("write", factory_, error));
        leftovers_ = listFolder(old_).names;
        stage_ = Stage::RemoveOld;
    }

    // A folder of the old bank in each step, since removing a file waits for the disk too.
    void removeOld() {
        if (!leftovers_.empty()) {
            removeTree(joinPath(old_, leftovers_.back()), ReadOnly::Override);
            leftovers_.pop_back();
            return;
        }
        if (const std::error_code error = removeTree(old_, ReadOnly::Override))
            appendErrors(errors_, fileError("wipe", factory_, error));
        removeTree(fresh_, ReadOnly::Override);
        stage_ = Stage::Stamp;
    }

    // Without the stamp, the next seeding tries again.
    void writeStamp() {
        if (!unwritten_.empty()) return finishRewrite(unwritten_);
        finishRewrite(writeFileAtomically(joinPath(base_, kStampFile), stamp_, ReadOnly::Override));
    }

    void finishRewrite(const ErrorList& errors) {
        appendErrors(errors_, errors);
        startTunings();
    }

    void removeLeftovers() {
        removeTemporariesOf(base_, {std::string(kStampFile), std::string(kTuningsMark)});
        std::vector<std::string> tuningNames;
        for (const FactoryBankEntry& row : tunings_) tuningNames.emplace_back(fileName(pathOf(base_, row)));
        removeTemporariesOf(joinPath(base_, "Tunings"), tuningNames);
    }

    // Only the holder of the bank's lock removes leftovers, so that no process takes another's temporary files for
    // them. One that finds the lock held adds the tunings all the same.
    void startTunings() {
        next_ = 0;
        const std::string mark = joinPath(base_, kTuningsMark);
        const bool unfinished = fileKindUnfollowed(mark) != FileKind::NotFound;
        if (tunings_.empty() || (!unfinished && holdsScalaFile(joinPath(base_, "Tunings")))) return finish();
        if (!lock_) {
            lock_ = std::make_unique<FileLock>(joinPath(base_, kLockFile), std::chrono::milliseconds(0));
            if (lock_->isHeld() || !lock_->isOpen()) removeLeftovers();
        }
        if (!unfinished) {
            std::error_code error;
            ErrorList marked = writeFileAtomically(mark, "", ReadOnly::Override);
            if (marked.empty() && (error = syncFolder(base_))) marked = fileError("write", base_, error);
            appendErrors(errors_, marked);
        }
        stage_ = Stage::Tunings;
    }

    void addNextTuning() {
        appendErrors(tuningErrors_, addTuning(base_, tunings_[next_++]));
        if (next_ < tunings_.size()) return;
        // The mark goes only once the names of the tunings are on the disk; without it the next start adds the rest.
        const std::string tunings = joinPath(base_, "Tunings");
        if (const std::error_code error = syncFolder(tunings))
            appendErrors(tuningErrors_, fileError("write", tunings, error));
        if (tuningErrors_.empty()) removeEntry(joinPath(base_, kTuningsMark), ReadOnly::Override);
        appendErrors(errors_, tuningErrors_);
        finish();
    }

    void finish() {
        lock_.reset();
        stage_ = Stage::Done;
    }

    std::string base_, stamp_, factory_, fresh_, old_;
    std::chrono::steady_clock::time_point lockDeadline_;
    std::vector<FactoryBankEntry> presets_, tunings_;
    Stage stage_ = Stage::Done;
    bool lockRefused_ = false;
    std::unique_ptr<FileLock> lock_;
    std::vector<std::string> folders_, leftovers_;
    std::size_t next_ = 0;
    ErrorList errors_, unwritten_, tuningErrors_;
};

// Seeding in this process: the outcome of the latest, and one that is under way. Every step is taken on the main
// thread, but hosts that scan plug-ins in parallel make instances on several threads.
struct Seeder {
    std::mutex mutex;
    std::string status;
    std::unique_ptr<Seeding> seeding;
    std::atomic<unsigned> rounds{0};
};

Seeder seeder;

const std::string& moduleBankStamp() {
    static const std::string stamp = factoryBankStamp(resources::factoryBank());
    return stamp;
}

template <typename Work>
std::string caught(Work&& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return std::string("seed threw: ") + error.what();
    } catch (...) {
        return "seed threw";
    }
}

// Takes one step of the seeding under way, the seeder's mutex held. True while more remain.
bool stepLocked(std::chrono::steady_clock::duration budget) {
    if (!seeder.seeding) return false;
    const std::string threw = caught([&] {
        seeder.seeding->step(budget);
        return std::string();
    });
    if (threw.empty() && !seeder.seeding->done()) return true;
    seeder.status = threw.empty() ? seeder.seeding->errors() : threw;
    seeder.seeding.reset();
    ++seeder.rounds;
    return false;
}

}  // namespace

ErrorList seedPresetFolders(const std::string& base, FactoryBank bank, std::string_view stamp,
                            std::chrono::milliseconds lockPatience) {
    Seeding seeding(base, bank, stamp, lockPatience);
    for (;;) {
        seeding.step(std::chrono::hours(1));
        if (seeding.done()) return seeding.errors();
        std::this_thread::sleep_for(kSeedLockPoll);
    }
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
    if (seeder.seeding) return;  // which reports when it ends
    const std::string threw = caught([] {
        // Only a rewrite waits for the disk and for other processes, and it is left to the steps.
        seeder.seeding = std::make_unique<Seeding>(presetBaseFolder(), resources::factoryBank(), moduleBankStamp(),
                                                   kSeedLockPatience);
        return std::string();
    });
    if (!threw.empty() || seeder.seeding->done()) {
        seeder.status = threw.empty() ? seeder.seeding->errors() : threw;
        seeder.seeding.reset();
    }
}

bool seedingUnderWay() {
    const std::scoped_lock lock(seeder.mutex);
    return seeder.seeding != nullptr;
}

bool seedingWaitsForAnotherProcess() {
    const std::scoped_lock lock(seeder.mutex);
    return seeder.seeding && seeder.seeding->waitsForAnotherProcess();
}

bool stepSeeding() {
    const std::scoped_lock lock(seeder.mutex);
    return stepLocked(kSeedStepBudget);
}

void finishSeeding() {
    const std::scoped_lock lock(seeder.mutex);
    seeder.seeding.reset();
}

unsigned seedingRounds() { return seeder.rounds; }

std::string seedStatus() {
    const std::scoped_lock lock(seeder.mutex);
    return seeder.status;
}

}  // namespace virela

#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "library/FileSafety.h"
#include "resources/Resources.h"

// Writes the bank that the module carries into the library. Factory is the plug-in's folder and is replaced whenever
// the bank changes. User and Tunings are the user's: nothing in them is ever removed or overwritten.
namespace virela {

using FactoryBank = std::span<const resources::FactoryBankEntry>;

// Never throws, and never keeps its caller waiting for a slow disk or for another process: a rewrite of Factory, and
// whatever else waits for the disk, is left to `stepSeeding`, and a call while one is under way does nothing. The
// outcome becomes the status of the whole process.
void seedFactoryBank();
// Whether a seeding waits for further steps.
bool seedingUnderWay();
// Whether the seeding under way has found the bank's lock held by another process and waits for it. Its steps then
// only try the lock, once each, and belong on a timer of `kSeedLockPoll` rather than in callbacks asked for back to
// back.
bool seedingWaitsForAnotherProcess();
// Takes the next step of the seeding under way, which keeps its caller for about as long as one file takes to reach
// the disk, and never waits for another process: while one holds the bank's lock, each step tries it once. For the
// main thread's idle moments. True while more remain.
bool stepSeeding();
// Gives up a seeding under way, which the next start does again. For the module's end.
void finishSeeding();
// How many rewrites have ended in this process, so that an editor knows when to list the presets again.
unsigned seedingRounds();
// Empty when the last seeding succeeded.
std::string seedStatus();

// Far longer than a rewrite of Factory takes even on a slow disk. A process that keeps the bank's lock longer is stuck:
// seeding gives up the rewrite and says so, and the next start tries again.
inline constexpr std::chrono::milliseconds kSeedLockPatience = std::chrono::seconds(30);
// How often a seeding that waits for another process's lock on the bank tries it again.
inline constexpr std::chrono::milliseconds kSeedLockPoll{50};

// A whole seeding at once, which waits for the disk and for another process as long as it must.
ErrorList seedPresetFolders(const std::string& base, FactoryBank bank, std::string_view stamp,
                            std::chrono::milliseconds lockPatience = kSeedLockPatience);

// Sixteen hexadecimal digits that change with every path and byte of the bank.
std::string factoryBankStamp(FactoryBank bank);

}  // namespace virela

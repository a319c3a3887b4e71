/*
 * Checks that seeding the preset folders survives being cut off at a rename and that a second
 * process can take over. The cut ends the process, so the tests start copies of this program, hand
 * them the folder and the cut's number through environment variables, and judge them by exit code:
 * 42 after a cut, 0 after a full run. What counts afterwards is the folder: the files below
 * Factory must equal the new bank whenever the stamp file says "new". The last test runs in this
 * process and covers which files keep the bank's tunings out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "library/FactoryBank.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace virela::test {
namespace {

using Names = std::vector<std::string>;
using Rows = std::vector<resources::FactoryBankEntry>;

const Rows kNewBank{{"Factory/A/a1.tavro", "a1"},   {"Factory/A/a2.tavro", "a2"}, {"Factory/B/b1.tavro", "b1"},
                    {"Factory/init.tavro", "init"}, {"Tunings/One.scl", "one"},   {"Tunings/Two.scl", "two"}};
// Differs from the new bank in both ways that matter: a file that has to go, and init.tavro with
// other content.
const Rows kOldBank{{"Factory/Old/x.tavro", "x"}, {"Factory/init.tavro", "old init"}};

// Its callers are left out on Windows, where it would otherwise raise a warning.
[[maybe_unused]] Names namesIn(const std::string& folder) { return platform::listFolder(folder).names; }

#ifndef _WIN32
// Every file below a folder, as "relative path=content".
Names filesBelow(const std::string& root, const std::string& prefix = "") {
    Names found;
    for (const std::string& name : namesIn(root)) {
        const std::string path = platform::joinPath(root, name);
        // Links are not followed, so a linked folder is not entered. An unreadable file, or one
        // over 1 MiB, shows as "?" and makes the comparison fail.
        if (platform::fileKindUnfollowed(path) == platform::FileKind::Folder) {
            for (const std::string& inner : filesBelow(path, prefix + name + "/")) found.push_back(inner);
        } else {
            found.push_back(prefix + name + "=" + platform::readRegularFile(path, 1 << 20).value_or("?"));
        }
    }
    // Sorted over the full relative paths, as factoryOf does, so that both lists can be compared
    // directly.
    std::ranges::sort(found);
    return found;
}

Names factoryOf(const Rows& bank) {
    Names files;
    for (const auto& row : bank)
        if (row.relPath.starts_with("Factory/"))
            files.push_back(std::string(row.relPath.substr(8)) + "=" + std::string(row.data));
    std::ranges::sort(files);
    return files;
}

constexpr const char* kCutBaseVariable = "VIRELA_TEST_CUT_BASE";
constexpr const char* kCutAtVariable = "VIRELA_TEST_CUT_AT";

// One of the processes that the next test starts; on its own it does nothing.
TEST(SeedingCutProcess, SeedsUntilThePowerGoes) {
    const std::string base = environmentVariable(kCutBaseVariable);
    // Skipping ends the process with code 0, so a normal run of the whole program is not
    // disturbed.
    if (base.empty()) GTEST_SKIP();
    FakeFileLayer layer;
    layer.cutPowerBeforeRename(std::stoi(environmentVariable(kCutAtVariable)));
    EXPECT_EQ(seedPresetFolders(base, kNewBank, "new"), "");
}

// A power cut before each rename of a rewrite: the stamp never vouches for a bank that is not whole, and the next start
// completes the bank.
TEST(SeedingCut, APowerCutAtEachMomentOfTheRewrite) {
    int cuts = 0;
    for (int cutAt = 1; cutAt < 200; ++cutAt) {
        SCOPED_TRACE(cutAt);
        const TempFolder base;
        ASSERT_EQ(seedPresetFolders(base.path(), kOldBank, "old"), "");
        // In neither bank, so a finished rewrite must have removed it.
        base.write("Factory/stray.tavro", "user's");
        // The filter also matches the other process test, which skips itself because its variable
        // is not set here.
        const std::vector<int> codes = runCopiesOfThisProgram(
            1, "SeedingCutProcess.*", {{kCutBaseVariable, base.path()}, {kCutAtVariable, std::to_string(cutAt)}});
        // The run ended before it reached rename number cutAt, so there is no later moment to try.
        // The loop's 200 is only an upper bound.
        if (codes == std::vector{0}) break;
        ASSERT_EQ(codes, std::vector{42});
        ++cuts;
        if (base.read(".factory-bank") == "new") {
            EXPECT_EQ(filesBelow(base / "Factory"), factoryOf(kNewBank)) << "the stamp vouches only for a whole bank";
        }

        EXPECT_EQ(seedPresetFolders(base.path(), kNewBank, "new"), "");
        EXPECT_EQ(filesBelow(base / "Factory"), factoryOf(kNewBank));
        EXPECT_EQ(base.read(".factory-bank"), "new");
        EXPECT_EQ(namesIn(base.path()), (Names{".factory-bank", ".factory-bank.lock", "Factory", "Tunings", "User"}));
        // If a cut falls between the two tunings, One.scl alone looks like a Scala file of the
        // user's, which would keep the bank's tunings out. Two.scl must come in nevertheless.
        EXPECT_EQ(namesIn(base / "Tunings"), (Names{"One.scl", "Two.scl"})) << "the bank's tunings after the cut";
    }
    // Without this the test would pass even if the cuts stopped happening.
    EXPECT_GT(cuts, 5);
}

constexpr const char* kRaceVariable = "VIRELA_TEST_CUT_RACE";

// One of the processes that the next test starts: the first to come is cut off half-way, on a slow disk, and the other
// starts seeding once the first holds the bank's lock, or is gone.
TEST(SeedingCutProcess, SeedsBesideAnotherThatThePowerCuts) {
    using namespace std::chrono_literals;
    const std::string base = environmentVariable(kRaceVariable);
    if (base.empty()) GTEST_SKIP();
    FakeFileLayer layer;
    layer.slowFlushesBy(20ms);
    const std::string alive = platform::joinPath(base, "first.alive");
    // Held for as long as the first process lives; the system releases it when the process is cut
    // off, which is how the other learns of it.
    auto firstAlive = std::make_unique<platform::FileLock>(alive, 0ms);
    // The lock alone does not tell who came first, as a late process can get it after the first is
    // gone. The new file "first" can be created once and settles it.
    if (firstAlive->isHeld() && !platform::writeNewFile(platform::joinPath(base, "first"), "")) {
        layer.cutPowerBeforeRename(std::stoi(environmentVariable(kCutAtVariable)));
    } else {
        // The latecomer may hold the lock itself by now, and then its own probe in the loop could
        // not succeed.
        firstAlive.reset();
        for (;; std::this_thread::sleep_for(1ms)) {
            // Failing to get the bank's lock means that the first process is inside the rewrite.
            if (!platform::FileLock(platform::joinPath(base, ".factory-bank.lock"), 0ms).isHeld()) break;
            // Needed when the first is cut off before this loop sees it with the bank's lock;
            // without it the loop would run on.
            if (platform::FileLock(alive, 0ms).isHeld()) break;
        }
    }
    EXPECT_EQ(seedPresetFolders(base, kNewBank, "new"), "");
    EXPECT_EQ(platform::readRegularFile(platform::joinPath(base, ".factory-bank"), 16), "new");
}

TEST(SeedingCut, AProcessThatWaitedCompletesTheBankOfOneThatWasCut) {
    for (int cutAt = 1; cutAt <= 12; ++cutAt) {
        SCOPED_TRACE(cutAt);
        const TempFolder base;
        ASSERT_EQ(seedPresetFolders(base.path(), kOldBank, "old"), "");
        const std::vector<int> codes =
            runCopiesOfThisProgram(2, "SeedingCutProcess.SeedsBeside*",
                                   {{kRaceVariable, base.path()}, {kCutAtVariable, std::to_string(cutAt)}});
        // One process is cut and the other finishes. This needs at least 12 renames in a rewrite:
        // with fewer, the highest cuts would not happen and both codes would be 0.
        EXPECT_EQ(std::ranges::count(codes, 0), 1) << codes[0] << " " << codes[1];
        EXPECT_EQ(filesBelow(base / "Factory"), factoryOf(kNewBank));
        EXPECT_EQ(base.read(".factory-bank"), "new");
    }
}
#endif

// What the Tunings folder holds decides whether the bank's tunings go in: only a regular Scala file keeps them out.
TEST(SeedingCut, TheTuningsCheckLooksOnlyForARegularScalaFile) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> make;
        bool bankTuningsAdded;
    };
    // The folder named 0.scl shows that the check goes on past a folder to Z.SCL. Empty and
    // unreadable Scala files count too, so the check goes by name and kind, not by content. A link
    // counts by what it leads to: nothing or a folder does not keep the tunings out.
    const std::vector<Case> cases{
        {"nothing", [](const TempFolder&) {}, true},
        {"a folder named as a Scala file", [](const TempFolder& b) { b.write("Tunings/a.scl/inner.scl", "x"); }, true},
        {"Scala files only in a folder inside", [](const TempFolder& b) { b.write("Tunings/sub/x.scl", "x"); }, true},
        {"a tun file", [](const TempFolder& b) { b.write("Tunings/a.tun", "x"); }, true},
        {"a Scala file in capitals after a folder",
         [](const TempFolder& b) {
             b.write("Tunings/0.scl/x", "x");
             b.write("Tunings/Z.SCL", "x");
         },
         false},
        {"an empty Scala file", [](const TempFolder& b) { b.write("Tunings/e.scl", ""); }, false},
#ifndef _WIN32
        {"a dangling link named as a Scala file",
         [](const TempFolder& b) {
             platform::createFolders(b / "Tunings");
             createLink(b / "Tunings/d.scl", b / "nowhere");
         },
         true},
        {"a link to a folder",
         [](const TempFolder& b) {
             platform::createFolders(b / "Tunings");
             platform::createFolders(b / "elsewhere");
             createLink(b / "Tunings/l.scl", b / "elsewhere");
         },
         true},
        {"an unreadable Scala file", [](const TempFolder& b) { chmod(b.write("Tunings/u.scl", "x").c_str(), 0); },
         false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder base;
        c.make(base);
        const std::string status = seedPresetFolders(base.path(), kNewBank, "new");
        EXPECT_EQ(status, "");
        EXPECT_EQ(platform::fileKind(base / "Tunings/One.scl") == platform::FileKind::Regular, c.bankTuningsAdded);
        EXPECT_EQ(platform::fileKind(base / "Tunings/Two.scl") == platform::FileKind::Regular, c.bankTuningsAdded);
#ifndef _WIN32
        // Gives the unreadable file its rights back before the folder is removed. The result is
        // ignored, since chmod fails on the dangling link.
        for (const std::string& name : namesIn(base / "Tunings")) chmod((base / ("Tunings/" + name)).c_str(), 0700);
#endif
    }
}

}  // namespace
}  // namespace virela::test

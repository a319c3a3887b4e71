/*
 * Runs preset-library seeding against temporary folders and checks what ends up on disk, what
 * error text comes back and in which order the file calls happen. Small hand-made banks drive
 * seedPresetFolders directly, while the stepping tests go through the process-wide
 * seedFactoryBank, stepSeeding and finishSeeding. Two tests start copies of this program, which
 * run the SeedingProcess tests; environment variables tell those copies their folder and their
 * part, and without them they skip. The stamp in .factory-bank ties it all together: a matching
 * stamp leaves Factory alone, a different one has it rewritten.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "library/FactoryBank.h"
#include "library/FileSafety.h"
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Names = std::vector<std::string>;
using Rows = std::vector<resources::FactoryBankEntry>;

const Rows kBank{{"Factory/Bells/Glöckchen.tavro", "bell"},
                 {"Factory/init.tavro", "init"},
                 {"Factory/../escape.tavro", "no"},
                 {"Factory/notes.txt", "no"},
                 {"Tunings/Just.scl", "just"},
                 {"Tunings/Taken.tun", "bank's"}};

// The expected lists are compared in order, with capitals before small letters, as in Bells before
// init.tavro.
Names namesIn(const std::string& folder) { return platform::listFolder(folder).names; }

TEST(Seeding, FillsAFreshLibraryAndRewritesFactoryOnlyForANewBank) {
    const TempFolder base;
    base.write("Tunings/taken.tun", "user's");
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    // The exact list also proves that nothing else stays behind: no escape.tavro from the ".." row
    // and no .factory-bank.new from the writing of the bank.
    EXPECT_EQ(namesIn(base.path()), (Names{".factory-bank", ".factory-bank.lock", "Factory", "Tunings", "User"}));
    EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    EXPECT_EQ(namesIn(base / "Tunings"), (Names{"Just.scl", "taken.tun"}));
    EXPECT_EQ(base.read("Factory/Bells/Glöckchen.tavro") + base.read("Tunings/taken.tun") + base.read(".factory-bank"),
              "belluser'sone");

    // The stamp still counts as "one" with white space around it. The edited preset therefore
    // survives the next call, which shows that Factory was not rewritten.
    base.write(".factory-bank", " one\r\n");
    base.write("Factory/init.tavro", "edited");
    base.write("Factory/stray.tavro", "");
    base.write("User/mine.tavro", "mine");
    // Tunings now holds a Scala file under another name and with a capital extension. That is
    // enough for the folder to count as filled, so Just.scl does not come back, not even with the
    // new bank below.
    platform::renameFile(base / "Tunings/Just.scl", base / "Tunings/Own.SCL");
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    EXPECT_EQ(base.read("Factory/init.tavro"), "edited");

    // A new stamp replaces Factory as a whole: the edit is undone and stray.tavro disappears,
    // while User keeps its file.
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "two"), "");
    EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    EXPECT_EQ(base.read("Factory/init.tavro") + base.read("User/mine.tavro"), "initmine");
    EXPECT_EQ(namesIn(base / "Tunings"), (Names{"Own.SCL", "taken.tun"}));
}

TEST(Seeding, TheWipeNeverFollowsALink) {
    // The link stands once in place of Factory itself and once inside a real Factory, since a wipe
    // could go astray at its root or further down.
    for (const char* link : {"Factory", "Factory/inner"}) {
        const TempFolder base;
        const TempFolder elsewhere;
        elsewhere.write("precious.tavro", "kept");
        // The inner link needs a real parent folder, while in the other case the name Factory must
        // still be free for the link. Comparing with a std::string compares the text and not two
        // pointers.
        if (link != std::string("Factory")) platform::createFolders(base / "Factory");
        if (!createLink(base / link, elsewhere.path())) GTEST_SKIP() << "this system makes no links";

        EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
        EXPECT_EQ(namesIn(elsewhere.path()), Names{"precious.tavro"});
        // The folder behind the link was just shown to hold nothing but its own file, so the
        // presets listed here must lie in a real Factory that took the link's place.
        EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    }
}

TEST(Seeding, AFailureIsReportedAndLeavesNoStamp) {
    const TempFolder base;
    // The second row needs a folder where the first has just put a file, so making that folder
    // fails on every system.
    const Rows clashing{{"Factory/a.tavro", "a"}, {"Factory/a.tavro/b.tavro", "b"}, {"Factory/c.tavro", "c"}};
    // The bank is written beside Factory before it takes Factory's place.
    EXPECT_TRUE(
        seedPresetFolders(base.path(), clashing, "one").starts_with("mkdir " + base / ".factory-bank.new/a.tavro"));
    // The row after the failed one is still written, and the incomplete bank still takes its
    // place. What tells the next start to try again is the missing stamp.
    EXPECT_EQ(base.read("Factory/c.tavro"), "c");
    EXPECT_EQ(base.read(".factory-bank"), "<unreadable>");

    // An empty bank must not count as a new one, or it would wipe the presets that are there.
    EXPECT_EQ(seedPresetFolders(base.path(), {}, "one"),
              "factory seed skipped (bundle has no presets) " + base / "Factory");
    EXPECT_EQ(base.read("Factory/c.tavro"), "c");
    for (const char* path : {"", "relative"})
        EXPECT_EQ(seedPresetFolders(path, kBank, "one"), "seed refused (no absolute preset base)");
}

// Whenever a power cut comes, the stamp vouches only for what is on the disk: the bank's files and the names in its
// folders and in Factory, so that a cut before it leaves a bank that the next start writes again.
TEST(Seeding, TheStampIsWrittenOnlyOnceTheBankIsOnTheDisk) {
    const TempFolder base;
    base.write("Factory/old.tavro", "an older bank's");
    // Recording begins with the layer, so the write of old.tavro above is not in the list.
    FakeFileLayer layer;
    ASSERT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    const std::vector<std::string> calls = layer.takeCalls();
    // A record holds just the last part of each path, as in "rename x .factory-bank". The rename
    // onto the stamp's name is the moment at which the stamp starts to vouch for the bank.
    const auto stamped = std::ranges::find_if(
        calls, [](const std::string& call) { return call.starts_with("rename ") && call.ends_with(" .factory-bank"); });
    ASSERT_NE(stamped, calls.end());
    // The bank's entries move into Factory one by one and keep their names, hence "rename Bells
    // Bells". Searching backwards from the stamp finds the last of these moves, whichever entry it
    // was.
    const auto lastIntoFactory = std::find_if(std::make_reverse_iterator(stamped), calls.rend(), [](const auto& call) {
        return call == "rename Bells Bells" || call == "rename init.tavro init.tavro";
    });
    ASSERT_NE(lastIntoFactory, calls.rend());
    // The base of a reverse iterator is the element after the one found, so the search covers just
    // the calls between the last move and the stamp. With the calls "rename Bells Bells", "rename
    // init.tavro init.tavro", "flush Factory" and then the stamp, it starts at the flush. A flush
    // before the last move would not cover that move's name.
    const auto flushedFactory = std::find(lastIntoFactory.base(), stamped, "flush Factory");
    EXPECT_NE(flushedFactory, stamped);
    EXPECT_NE(std::find(calls.begin(), stamped, "flush Bells"), stamped);
    EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    EXPECT_EQ(namesIn(base.path()), (Names{".factory-bank", ".factory-bank.lock", "Factory", "Tunings", "User"}));
}

// A process that keeps the bank's lock for longer than any rewrite takes is stuck: seeding gives up on the rewrite
// and says so, and the stamp stays for the next start.
TEST(Seeding, GivingUpOnALockThatAnotherProcessKeepsIsReported) {
    const TempFolder base;
    base.write(".factory-bank", "one");
    base.write("Factory/old.tavro", "old");
    // The lock is taken through a handle of its own, so it stands in for another process although
    // it is held in this one.
    const platform::FileLock other(base / ".factory-bank.lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(other.isHeld());
    // With a patience of zero the call gives up at once instead of waiting as long as it would by
    // default.
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "two", std::chrono::milliseconds(0)),
              "factory seed gave up (the bank is locked by another process) " + base / ".factory-bank.lock");
    EXPECT_EQ(base.read(".factory-bank") + base.read("Factory/old.tavro"), "oneold");
    // The lock guards the rewrite of Factory; the empty Tunings folder is filled all the same.
    // Without a user's taken.tun, the bank's Taken.tun is written too.
    EXPECT_EQ(namesIn(base / "Tunings"), (Names{"Just.scl", "Taken.tun"}));
}

// Seeding runs at every start and every editor attach, and a user's Tunings may hold thousands of Scala files: it
// looks at no more of them than the first.
TEST(Seeding, LooksAtNoMoreThanTheFirstScalaFileOfTheTunings) {
    const TempFolder base;
    ASSERT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    // Together with the bank's Just.scl this makes 21 Scala files, so a scan of the whole folder
    // would show clearly in the count.
    for (int i = 0; i < 20; ++i) base.write("Tunings/scale" + std::to_string(i) + ".scl", "scale\n1\n2/1\n");
    // The layer comes after the first seeding and the writes, so that the count covers the second
    // call alone.
    FakeFileLayer layer;
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    const std::vector<std::string> calls = layer.takeCalls();
    EXPECT_EQ(
        std::ranges::count_if(
            calls, [](const std::string& call) { return call.starts_with("look ") && hasExtension(call, "scl"); }),
        1);
}

// While another process holds the bank's lock, every step tries it again and does nothing else, so that the caller
// can take the steps on a timer and never misses the lock when it comes free.
TEST(Seeding, EveryStepWhileAnotherProcessHoldsTheLockTriesItAgain) {
    // Seeding by steps keeps its state for the whole process, so whatever an earlier test began
    // must end before this one starts its own.
    finishSeeding();
    const std::string base = presetBaseFolder();
    const std::string lockFile = platform::joinPath(base, ".factory-bank.lock");
    // A stamp that matches no bank makes a rewrite necessary, and it is the rewrite that needs the
    // lock.
    ASSERT_EQ(writeFileAtomically(platform::joinPath(base, ".factory-bank"), "an older bank"), "");
    // Held by pointer, so that the lock can be released in the middle of the test.
    auto other = std::make_unique<platform::FileLock>(lockFile, std::chrono::milliseconds(0));
    ASSERT_TRUE(other->isHeld());
    seedFactoryBank();
    EXPECT_FALSE(seedingWaitsForAnotherProcess());  // until the first try
    for (int step = 0; step < 20; ++step) {
        // A true result means that work remains. Giving up here would end the seeding while the
        // lock is still held elsewhere.
        ASSERT_TRUE(stepSeeding());
        EXPECT_TRUE(seedingWaitsForAnotherProcess());
    }
    other.reset();
    // The first step after the release must make use of the free lock. It either finishes, and
    // then the stamp is the bank's, or it goes on holding the lock, and then an attempt to take it
    // without waiting fails.
    const bool ended = !stepSeeding();
    const auto stamp = [&] { return platform::readRegularFile(platform::joinPath(base, ".factory-bank"), 64); };
    EXPECT_TRUE(ended ? stamp() == factoryBankStamp(resources::factoryBank())
                      : !platform::FileLock(lockFile, std::chrono::milliseconds(0)).isHeld());
    EXPECT_FALSE(seedingWaitsForAnotherProcess());
    // The bound turns a seeding that does not end into a failed expectation below instead of a
    // test that hangs.
    for (int step = 0; step < 10000 && stepSeeding(); ++step) {
    }
    EXPECT_FALSE(seedingUnderWay());
    EXPECT_EQ(seedStatus(), "");
    EXPECT_EQ(stamp(), factoryBankStamp(resources::factoryBank()));
}

TEST(Seeding, TheStampFollowsEveryChangeOfTheBank) {
    const std::string stamp = factoryBankStamp(Rows{{"ab", "c"}});
    EXPECT_EQ(stamp.size(), 16u);
    // The variants change the data, the case of a path, the border between path and data, and the
    // number of rows. "ab" with "c" and "a" with "bc" join to the same text, so a stamp over the
    // joined text alone would miss the third.
    for (const Rows& other : {Rows{{"ab", "d"}}, Rows{{"aB", "c"}}, Rows{{"a", "bc"}}, Rows{{"ab", "c"}, {"", ""}}})
        EXPECT_NE(factoryBankStamp(other), stamp);
}

// The processes of the race below meet in one folder before they seed.
constexpr const char* kSharedBaseVariable = "VIRELA_TEST_SHARED_BASE";
constexpr const char* kMeetingVariable = "VIRELA_TEST_MEETING";
constexpr const char* kProcessesVariable = "VIRELA_TEST_PROCESSES";
// The wait has an end, so that a process that failed to start does not keep the others waiting for
// good.
constexpr auto kMeetingPatience = std::chrono::seconds(60);

// Waits until every process of the race is there.
void meetTheOthers() {
    const std::string meeting = environmentVariable(kMeetingVariable);
    const auto processes = static_cast<std::size_t>(std::stoi(environmentVariable(kProcessesVariable)));
    // Each process leaves one file in the meeting folder and then counts the files there. The
    // random name keeps them from meeting under one name, which would leave the count short.
    platform::writeNewFile(platform::joinPath(meeting, std::to_string(std::random_device()())), "");
    // When the time is up the process simply goes on, without an error of its own.
    for (const auto deadline = std::chrono::steady_clock::now() + kMeetingPatience;
         platform::listFolder(meeting).names.size() < processes && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::yield();
}

// The bank's presets below Factory that hold what the bank holds, and the count of all files there.
std::pair<int, int> factoryPresetsIn(const std::string& base) {
    int matching = 0;
    // The bank writes its paths with forward slashes, so they are turned into the system's form
    // before reading. A preset counts only if its bytes equal the bank's.
    for (const resources::FactoryBankEntry& row : resources::factoryBank())
        if (row.relPath.starts_with("Factory/") &&
            platform::readRegularFile(platform::joinPath(base, platform::withNativeSeparators(row.relPath)),
                                      std::string::npos) == row.data)
            ++matching;
    int files = 0;
    // Walks the tree with a list of folders still to visit instead of recursion. The kind is asked
    // without following links, so a link counts as a file and is not entered.
    for (std::vector<std::string> folders{platform::joinPath(base, "Factory")}; !folders.empty();) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const std::string& name : platform::listFolder(folder).names) {
            const std::string path = platform::joinPath(folder, name);
            if (platform::fileKindUnfollowed(path) == platform::FileKind::Folder)
                folders.push_back(path);
            else
                ++files;
        }
    }
    // When both numbers equal the bank's preset count, every preset is there with its right
    // content and no other file lies among them. Either number alone would miss one of the two.
    return {matching, files};
}

int bankPresetCount() {
    return static_cast<int>(std::ranges::count_if(resources::factoryBank(),
                                                  [](const auto& row) { return row.relPath.starts_with("Factory/"); }));
}

// One of the processes that the next test starts; on its own it does nothing.
TEST(SeedingProcess, SeedsTheSharedLibraryTogetherWithTheOthers) {
    const std::string base = environmentVariable(kSharedBaseVariable);
    if (base.empty()) GTEST_SKIP() << "run by Seeding.ProcessesThatSeedAtOnceAfterABankChangeAllSucceed";
    meetTheOthers();
    const FactoryBank bank = resources::factoryBank();
    // An empty result is expected from each process, also from those that find the bank already
    // rewritten by another.
    EXPECT_EQ(seedPresetFolders(base, bank, factoryBankStamp(bank)), "");
    // What this process's editor would list now.
    EXPECT_EQ(factoryPresetsIn(base), std::pair(bankPresetCount(), bankPresetCount()));
}

TEST(Seeding, ProcessesThatSeedAtOnceAfterABankChangeAllSucceed) {
    constexpr int kProcesses = 6;
    constexpr int kRounds = 3;
    const TempFolder base;
    const FactoryBank bank = resources::factoryBank();
    EXPECT_EQ(seedPresetFolders(base.path(), bank, "0123456789abcdef"), "");  // an older bank
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Every round puts back an old stamp and a file the bank does not have, so that there is
        // again something to rewrite and something to remove.
        base.write(".factory-bank", "0123456789abcdef");
        base.write("Factory/Lab 1 Orbital Bells/Gone.tavro", "{}");
        // A new folder for each round: files left from the round before would satisfy the count at
        // once, and the processes would no longer start together.
        const TempFolder meeting;
        // The pattern matches both SeedingProcess tests. The slow disk one skips itself, since its
        // home variable is not among those passed, and a skipped test leaves the exit code at 0.
        const std::vector<int> codes = runCopiesOfThisProgram(kProcesses, "SeedingProcess.*",
                                                              {{kSharedBaseVariable, base.path()},
                                                               {kMeetingVariable, meeting.path()},
                                                               {kProcessesVariable, std::to_string(kProcesses)}});
        EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
        EXPECT_EQ(factoryPresetsIn(base.path()), std::pair(bankPresetCount(), bankPresetCount()));
        EXPECT_EQ(base.read(".factory-bank"), factoryBankStamp(bank));
    }
}

// The processes below share a user's home, where each makes an instance and opens its editor.
constexpr const char* kSlowHomeVariable = "VIRELA_TEST_SLOW_HOME";
// Selects the part a copy plays: "older bank" prepares the home, "race" seeds in steps, and any
// other value checks the result.
constexpr const char* kStepVariable = "VIRELA_TEST_STEP";

// One of the processes that the next test starts; on its own it does nothing.
TEST(SeedingProcess, NeverWaitsForASlowDiskNorFails) {
    using namespace std::chrono_literals;
    const std::string home = environmentVariable(kSlowHomeVariable);
    if (home.empty()) GTEST_SKIP() << "run by Seeding.TwoProcessesOnASlowDiskNeitherWaitNorFail";
    // Must come before the base folder is asked for, so that the library lies in the shared home.
    redirectUserFolders(home);
    const std::string base = presetBaseFolder();
    const FactoryBank bank = resources::factoryBank();
    const std::string step = environmentVariable(kStepVariable);
    if (step == "older bank") {
        // The files are the current bank's, but the stamp is not, so the race finds a bank to
        // replace; the stray file shows afterwards whether it was.
        EXPECT_EQ(seedPresetFolders(base, bank, "0123456789abcdef"), "");
        platform::writeNewFile(platform::joinPath(base, "Factory/stray.tavro"), "{}");
    } else if (step == "race") {
        FakeFileLayer slowDisk;
        // Each flush now takes at least 50 ms, so a call that did many of them in one go would
        // soon pass the limit of one second.
        slowDisk.slowFlushesBy(50ms);
        meetTheOthers();
        const auto timed = [](auto&& call) {
            const auto start = std::chrono::steady_clock::now();
            call();
            return std::chrono::steady_clock::now() - start;
        };
        // Asking for the seeding a second time while it is under way must be as quick as the
        // first.
        for (const char* caller : {"init", "the editor's attach"}) EXPECT_LT(timed(seedFactoryBank), 1s) << caller;
        // The host's main thread, which has other work between two callbacks.
        std::chrono::steady_clock::duration longest{};
        int steps = 0;
        for (; seedingUnderWay(); ++steps) {
            // Measures single steps, not their sum: the whole seeding may take long, but no step
            // may hold up the caller. A process that finds the lock taken keeps stepping in this
            // loop as well.
            longest = std::max(longest, timed(stepSeeding));
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_LT(longest, 1s) << steps << " steps";
        // At least one step shows that the work was really left to the steps and not done inside
        // seedFactoryBank.
        EXPECT_GT(steps, 0);
        EXPECT_EQ(seedStatus(), "");
        finishSeeding();  // as the host unloads the module
    } else {
        EXPECT_EQ(factoryPresetsIn(base), std::pair(bankPresetCount(), bankPresetCount()));
        EXPECT_EQ(platform::readRegularFile(platform::joinPath(base, ".factory-bank"), 16), factoryBankStamp(bank));
        EXPECT_EQ(namesIn(base), (Names{".factory-bank", ".factory-bank.lock", "Factory", "Tunings", "User"}));
    }
}

TEST(Seeding, TwoProcessesOnASlowDiskNeitherWaitNorFail) {
    // One home serves all three runs. The meeting folder can be shared too, because only the race
    // puts files there.
    const TempFolder home, meeting;
    // The parts run in copies of the program, so this process keeps its own user folders.
    const auto run = [&](int copies, const char* step) {
        return runCopiesOfThisProgram(copies, "SeedingProcess.NeverWaits*",
                                      {{kSlowHomeVariable, home.path()},
                                       {kStepVariable, step},
                                       {kMeetingVariable, meeting.path()},
                                       {kProcessesVariable, std::to_string(copies)}});
    };
    EXPECT_EQ(run(1, "older bank"), std::vector{0});
    // Round brackets make two zeros, one exit code per process; the braces on the other lines make
    // a vector that holds the single value 0.
    EXPECT_EQ(run(2, "race"), std::vector(2, 0));
    EXPECT_EQ(run(1, "check"), std::vector{0});
}

}  // namespace
}  // namespace virela::test

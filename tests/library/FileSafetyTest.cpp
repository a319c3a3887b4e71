/*
 * Tests the saving, reading, deleting and locking of files on real files in temporary folders.
 * Besides the result of a call, several tests list the folder afterwards, since a leftover
 * temporary file or a second spelling of a name would show only there.
 */
#include "library/FileSafety.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Names = std::vector<std::string>;

TEST(FileSafety, OnlyPortableNamesInsideTheFolderMayBeSaved) {
    const TempFolder base;
    base.write("User/Pads/taken.tavro", "");
    const std::string outside = "refused: outside User/";
    const std::string reserved = "refused: reserved name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    const std::string character = "refused: a name Windows cannot hold (< > : \" | ? * or a control character)";
    const std::pair<const char*, std::string> cases[] = {
        {"User/./é.tavro", ""},
        {"User/com0.tavro", ""},
        {"User/console.tavro", ""},
        {"User/lpt10.tavro", ""},
        {"User", outside},
        {"user/a.tavro", outside},
        {"Users/a.tavro", outside},
        {"User/../User/a.tavro", outside},
        {"User/CON .tavro", reserved},
        {"User/nul/a.tavro", reserved},
        {"User/lpt1", reserved},
        {"User/a?.tavro", character},
        {"User/a\tb.tavro", character},
        {"User/c:/a.tavro", character},
        {"User/Pads", "exists"},
        {"User/pads/TAKEN.tavro", "exists"},
    };
    for (const auto& [path, refusal] : cases)
        EXPECT_EQ(checkSaveTarget(base / path, base / "User", true), refusal) << path;
    // With false as the last argument, the same existing file may be replaced.
    EXPECT_EQ(checkSaveTarget(base / "User/Pads/taken.tavro", base / "User", false), "");
    EXPECT_EQ(checkSaveTarget("a.tavro", "", false), outside);
}

// A message begins with the step that failed and its path. The first write needs a folder where a
// file stands, and the second would replace a folder.
TEST(FileSafety, AFailedWriteSaysWhyAndLeavesEverythingAsItWas) {
    const TempFolder folder;
    folder.write("file", "old");
    folder.write("folder/inner", "old");
    EXPECT_TRUE(writeFileAtomically(folder / "file/below", "new").starts_with("mkdir " + folder / "file" + ": "));
    EXPECT_TRUE(writeFileAtomically(folder / "folder", "new").starts_with("write " + folder / "folder" + ": "));

    // The target's name fits the file system, and the temporary file's does not.
    const std::string longName(252, 'n');
    // Where names may have 255 bytes, 252 leave only three for whatever the temporary name adds.
    // If the file system refuses even the target's name, this part is skipped.
    if (!platform::writeNewFile(folder / longName, "old")) {
        EXPECT_TRUE(writeFileAtomically(folder / longName, "new").starts_with("write "));
        EXPECT_EQ(folder.read(longName), "old");
        // The listing below expects exactly two names, so this file must go first.
        platform::removeEntry(folder / longName);
    }
    EXPECT_EQ(folder.read("file") + folder.read("folder/inner"), "oldold");
    EXPECT_EQ(platform::listFolder(folder.path()).names, (Names{"file", "folder"}));
    EXPECT_TRUE(deleteFileReporting(folder / "none").starts_with("delete " + folder / "none" + ": "));
}

// Each writer fills the file with its own letter. Whichever version is read must therefore consist
// of its first letter from end to end, and a mixed or shortened text fails.
TEST(FileSafety, WritersNeverPublishEachOthersPartialFile) {
    const TempFolder folder;
    const auto keepWriting = [&](char letter) {
        for (int i = 0; i < 50; ++i) {
            writeFileAtomically(folder / "shared", std::string(200'000, letter));
            // Windows refuses to open a file in the moment of its replacement.
            const auto text = readWholeFile(folder / "shared");
            EXPECT_TRUE(!text || *text == std::string(200'000, text->front()));
        }
    };
    std::thread other(keepWriting, 'a');
    keepWriting('b');
    other.join();
    // No temporary file of either writer may remain.
    EXPECT_EQ(platform::listFolder(folder.path()).names, Names{"shared"});
}

TEST(FileSafety, LetterCaseNeverMakesASecondFileOrFolder) {
    const TempFolder folder;
    folder.write("Pads/bass é.tavro", "old");
    // The folder keeps its old spelling, Pads, while the file takes the new one, Bass. The line
    // end must come back byte for byte.
    EXPECT_EQ(saveFile(folder / "pads/Bass é.tavro", "new\r\n"), "");
    EXPECT_EQ(platform::listFolder(folder.path()).names, Names{"Pads"});
    EXPECT_EQ(platform::listFolder(folder / "Pads").names, Names{"Bass é.tavro"});
    EXPECT_EQ(folder.read("Pads/Bass é.tavro"), "new\r\n");
}

TEST(FileSafety, ReadsOnlyFilesOfSensibleSize) {
    const TempFolder folder;
    // An empty file gives an empty text, which differs from the missing result of a failed read.
    EXPECT_EQ(readWholeFile(folder.write("empty", "")), "");
    // One byte over 16 MiB, so this is the smallest size that must be refused.
    EXPECT_FALSE(readWholeFile(folder.write("huge", std::string((16 << 20) + 1, ' '))));
    EXPECT_FALSE(readWholeFile(folder.path()));
}

// Both locks belong to the same process, so the exclusion must work there too. The second gives up
// after its 20 ms, and the end of the block releases the first for the next try.
TEST(FileSafety, AFileLockExcludesEveryOtherHolderUntilItGoes) {
    const TempFolder folder;
    const std::string path = folder / "lock";
    {
        const platform::FileLock first(path, std::chrono::milliseconds(0));
        const platform::FileLock second(path, std::chrono::milliseconds(20));
        EXPECT_TRUE(first.isHeld());
        EXPECT_FALSE(second.isHeld());
    }
    EXPECT_TRUE(platform::FileLock(path, std::chrono::milliseconds(0)).isHeld());
    EXPECT_FALSE(platform::FileLock(folder / "no/such/folder", std::chrono::milliseconds(0)).isHeld());
}

}  // namespace
}  // namespace virela::test

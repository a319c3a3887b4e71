/*
 * Marks files of a seeded library as read-only and then seeds a newer bank over them. The mark
 * must not keep Factory or the stamp from being replaced, while a user's marked preset has to
 * resist a save and keep both its content and its mark.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "library/FactoryBank.h"
#include "library/PresetFiles.h"
#include "platform/Files.h"
#include "platform/windows/WideText.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Names = std::vector<std::string>;

// The check for invalid attributes keeps a missing file from counting as read-only, because that
// value has every bit set.
bool isReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(platform::toUtf16(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void setReadOnly(const std::string& path, bool readOnly) {
    const std::wstring wide = platform::toUtf16(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Changes this one bit and leaves the file's other attributes as they were.
    SetFileAttributesW(wide.c_str(), readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                              : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// Wine keeps the mark on files, not on folders, but removes and replaces what it marks; the fake layer refuses, as
// Windows does.
TEST(ReadOnlyFiles, NeitherStopANewBankNorOutliveItInFactoryAndStayTheUsersElsewhere) {
    const TempFolder base;
    const std::vector<resources::FactoryBankEntry> bank{{"Factory/Bells/a.tavro", "a"}, {"Factory/init.tavro", "i"}};
    ASSERT_EQ(seedPresetFolders(base.path(), bank, "one"), "");
    base.write("Factory/Bells/stray.tavro", "placed there");
    base.write("User/mine.tavro", "mine");
    for (const char* path :
         {"Factory/Bells/a.tavro", "Factory/Bells/stray.tavro", ".factory-bank", "User/mine.tavro"}) {
        setReadOnly(base / path, true);
        // Makes sure that the mark took hold; otherwise the test would pass without trying
        // anything.
        ASSERT_TRUE(isReadOnly(base / path)) << path;
    }

    {
        // The fake refusals last for this block, and the checks after it read the disk without
        // them.
        const FakeFileLayer layer;
        EXPECT_EQ(seedPresetFolders(base.path(), bank, "two"), "");
        // Compares just the first six characters, the step that failed, and not the text that
        // follows.
        EXPECT_EQ(savePreset(base.path(), "User/mine.tavro", "{}", false).error.substr(0, 6), "write ");
    }
    EXPECT_EQ(base.read(".factory-bank"), "two");
    EXPECT_EQ(platform::listFolder(base / "Factory/Bells").names, Names{"a.tavro"});
    EXPECT_EQ(base.read("Factory/Bells/a.tavro") + base.read("User/mine.tavro"), "amine");
    // These files were written anew, so the old mark must not have carried over.
    for (const char* path : {"Factory/Bells/a.tavro", ".factory-bank"}) EXPECT_FALSE(isReadOnly(base / path)) << path;
    EXPECT_TRUE(isReadOnly(base / "User/mine.tavro"));
    // Windows does not delete a file that carries the mark, so it is cleared before the temporary
    // folder goes.
    setReadOnly(base / "User/mine.tavro", false);
}

}  // namespace
}  // namespace virela::test

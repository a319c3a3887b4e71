#include <gtest/gtest.h>

#include "library/PresetFiles.h"
#include "platform/Files.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/library/RacingSaves.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using SecondNames = FakeFileLayer::SecondNames;

const std::string kFirst = R"({"flavor":"full","by":1})", kSecond = R"({"flavor":"full","by":2})";

// Where the library lies on a file system whose renames all replace, a preset saved as new still never replaces
// another, and is still saved.
TEST(PlainRenames, ASaveAsNewNeitherReplacesNorFails) {
    for (const SecondNames secondNames : {SecondNames::Made, SecondNames::Refused}) {
        SCOPED_TRACE(secondNames == SecondNames::Made ? "with second names" : "without second names");
        const TempFolder base;
        FakeFileLayer fileSystem;
        fileSystem.renameOnlyAsPlainRenameDoes(secondNames);
        EXPECT_EQ(savePreset(base.path(), "User/Pads/Glass.tavro", kFirst, true).error, "");
        EXPECT_EQ(savePreset(base.path(), "User/Pads/Glass.tavro", kSecond, true).error, "exists");
        EXPECT_EQ(base.read("User/Pads/Glass.tavro"), kFirst);
        EXPECT_EQ(savePreset(base.path(), "User/Pads/Glass.tavro", kSecond, false).error, "");
        EXPECT_EQ(base.read("User/Pads/Glass.tavro"), kSecond);
        EXPECT_EQ(platform::listFolder(base / "User/Pads").names, std::vector<std::string>{"Glass.tavro"});
    }
}

// A file takes its second name in one step, so two instances that save as new at once still get one preset each.
TEST(PlainRenames, OfTwoSavesAsNewToOneNameOneSucceeds) {
    using namespace std::chrono_literals;
    const TempFolder base;
    FakeFileLayer fileSystem;
    fileSystem.renameOnlyAsPlainRenameDoes(SecondNames::Made);
    fileSystem.slowFlushesBy(5ms);
    expectOneOfTwoSavesAsNewToANameWins(base, 20);
}

}  // namespace
}  // namespace virela::test

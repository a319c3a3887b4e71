#include <gtest/gtest.h>

#include "library/FactoryBank.h"
#include "platform/Files.h"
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

Names namesIn(const std::string& folder) { return platform::listFolder(folder).names; }

TEST(Seeding, FillsAFreshLibraryAndRewritesFactoryOnlyForANewBank) {
    const TempFolder base;
    base.write("Tunings/taken.tun", "user's");
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    EXPECT_EQ(namesIn(base.path()), (Names{".factory-bank", "Factory", "Tunings", "User"}));
    EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    EXPECT_EQ(namesIn(base / "Tunings"), (Names{"Just.scl", "taken.tun"}));
    EXPECT_EQ(base.read("Factory/Bells/Glöckchen.tavro") + base.read("Tunings/taken.tun") + base.read(".factory-bank"),
              "belluser'sone");

    base.write(".factory-bank", " one\r\n");
    base.write("Factory/init.tavro", "edited");
    base.write("Factory/stray.tavro", "");
    base.write("User/mine.tavro", "mine");
    platform::renameFile(base / "Tunings/Just.scl", base / "Tunings/Own.SCL");
    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
    EXPECT_EQ(base.read("Factory/init.tavro"), "edited");

    EXPECT_EQ(seedPresetFolders(base.path(), kBank, "two"), "");
    EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    EXPECT_EQ(base.read("Factory/init.tavro") + base.read("User/mine.tavro"), "initmine");
    EXPECT_EQ(namesIn(base / "Tunings"), (Names{"Own.SCL", "taken.tun"}));
}

TEST(Seeding, TheWipeNeverFollowsALink) {
    for (const char* link : {"Factory", "Factory/inner"}) {
        const TempFolder base;
        const TempFolder elsewhere;
        elsewhere.write("precious.tavro", "kept");
        if (link != std::string("Factory")) platform::createFolders(base / "Factory");
        if (!createLink(base / link, elsewhere.path())) GTEST_SKIP() << "this system makes no links";

        EXPECT_EQ(seedPresetFolders(base.path(), kBank, "one"), "");
        EXPECT_EQ(namesIn(elsewhere.path()), Names{"precious.tavro"});
        EXPECT_EQ(namesIn(base / "Factory"), (Names{"Bells", "init.tavro"}));
    }
}

TEST(Seeding, AFailureIsReportedAndLeavesNoStamp) {
    const TempFolder base;
    const Rows clashing{{"Factory/a.tavro", "a"}, {"Factory/a.tavro/b.tavro", "b"}, {"Factory/c.tavro", "c"}};
    EXPECT_TRUE(seedPresetFolders(base.path(), clashing, "one").starts_with("mkdir " + base / "Factory/a.tavro"));
    EXPECT_EQ(base.read("Factory/c.tavro"), "c");
    EXPECT_EQ(base.read(".factory-bank"), "<unreadable>");

    EXPECT_EQ(seedPresetFolders(base.path(), {}, "one"),
              "factory seed skipped (bundle has no presets) " + base / "Factory");
    EXPECT_EQ(base.read("Factory/c.tavro"), "c");
    for (const char* path : {"", "relative"})
        EXPECT_EQ(seedPresetFolders(path, kBank, "one"), "seed refused (no absolute preset base)");
}

TEST(Seeding, TheStampFollowsEveryChangeOfTheBank) {
    const std::string stamp = factoryBankStamp(Rows{{"ab", "c"}});
    EXPECT_EQ(stamp.size(), 16u);
    for (const Rows& other : {Rows{{"ab", "d"}}, Rows{{"aB", "c"}}, Rows{{"a", "bc"}}, Rows{{"ab", "c"}, {"", ""}}})
        EXPECT_NE(factoryBankStamp(other), stamp);
}

}  // namespace
}  // namespace virela::test

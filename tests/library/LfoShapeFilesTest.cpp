/*
 * Saves, renames, lists, loads and deletes LFO shapes in a temporary folder, where the outcome is
 * a reason text that is empty on success. The first test is one sequence, each step using the
 * files left by the steps before. The second writes one file again and again with different
 * contents and checks which reason loading gives.
 */
#include "library/LfoShapeFiles.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Names = std::vector<std::string>;

// Not marked as drawn, so that the load below can show that a shape from a file comes back drawn.
const LfoShape kRamp{.drawn = false, .pointCount = 2, .points = {{{0, 0, 0.5f}, {1, 1, 0}}}};

TEST(LfoShapeFiles, AreSavedRenamedLoadedAndDeleted) {
    const TempFolder base;
    const std::string folder = base / "LFOs";
    EXPECT_EQ(saveLfoShape(folder, "UP-1", kRamp, false), "");
    EXPECT_EQ(base.read("LFOs/UP-1.tavrolfo"),
              R"({"format":"virela-lfo-shape","version":1,"name":"UP-1","points":[[0,0,0.5],[1,1,0]]})");
    EXPECT_EQ(saveLfoShape(folder, "UP-1", kRamp, false), "exists");
    EXPECT_EQ(saveLfoShape("", "UP-1", kRamp, false), "folder");
    EXPECT_EQ(saveLfoShape(base / "LFOs/UP-1.tavrolfo", "A", kRamp, true), "write");

    // The lower-case name is not a valid shape name and stays out of the list, yet it blocks a
    // rename to OTHER: names that differ only in case collide.
    base.write("LFOs/other.tavrolfo", "kept");
    EXPECT_EQ(renameLfoShape(folder, "UP-1", "OTHER"), "exists");
    EXPECT_EQ(renameLfoShape(folder, "UP-1", "NUL"), "name");
    EXPECT_EQ(renameLfoShape(folder, "NONE", "A"), "file");
    EXPECT_EQ(renameLfoShape(folder, "UP-1", "UP-1"), "");
    EXPECT_EQ(renameLfoShape(folder, "UP-1", "RAMP"), "");
    EXPECT_EQ(listLfoShapes(folder), Names{"RAMP"});

    LfoShape loaded;
    EXPECT_EQ(loadLfoShape(folder, "RAMP", loaded), "");
    EXPECT_TRUE(loaded.drawn);
    EXPECT_EQ(loaded.name.view(), "RAMP");
    EXPECT_EQ(loaded.points, kRamp.points);

    EXPECT_EQ(deleteLfoShape(folder, "../RAMP"), "name");
    EXPECT_EQ(deleteLfoShape(folder, "RAMP"), "");
    EXPECT_EQ(deleteLfoShape(folder, "RAMP"), "file");
    EXPECT_EQ(platform::listFolder(folder).names, Names{"other.tavrolfo"});
}

TEST(LfoShapeFiles, ABadFileIsRefusedWithItsReason) {
    const std::string start = R"({"format":"virela-lfo-shape","version":1,)";
    const std::string points = R"("points":[[0,0,0],[1,1,0]]})";
    // The first row loads although its name is not the file's and its drawn is no boolean. The
    // second is the same kind of text, pushed over the size limit by spaces.
    const std::pair<std::string, const char*> cases[] = {
        {start + R"("drawn":7,"name":"B",)" + points, ""},
        {start + R"("name":"B",)" + points + std::string(16'384, ' '), "file"},
        {"[]", "file"},
        {R"({"format":"other","version":1})", "format"},
        {R"({"format":"virela-lfo-shape","version":2})", "version"},
        {start + R"("name":"b",)" + points, "lfoShape.name"},
    };
    const TempFolder folder;
    for (const auto& [text, reason] : cases) {
        folder.write("A.tavrolfo", text);
        LfoShape shape;
        EXPECT_EQ(loadLfoShape(folder.path(), "A", shape), reason) << text.substr(0, 100);
    }
}

}  // namespace
}  // namespace virela::test

/*
 * Sends groove and LFO shape commands from the page and checks the scripts that answer them. A
 * successful change tells the new content or list first and ends with a result of ok, name and
 * reason; a refusal gives the reason and leaves the dirty mark down. The library files are real
 * ones under the preset folder, which the fixture removes.
 */
#include <gtest/gtest.h>

#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/commands/PageRig.h"

namespace virela::test {
namespace {

// Leaves out the start of the function name, since grooves and shapes have their own, and keeps
// the closing catch, so that ends_with proves that nothing follows the result.
std::string result(bool ok, const std::string& name, const std::string& reason = "") {
    return std::string("Result({\"ok\":") + (ok ? "true" : "false") + ",\"name\":\"" + name + "\",\"reason\":\"" +
           reason + "\"});}catch(e){}";
}

class LibraryCommands : public testing::Test {
protected:
    // Runs before rig is destroyed, so the folders go while the instance still lives. Without it,
    // names saved by one test would still be there for the next.
    ~LibraryCommands() override {
        for (const char* folder : {"Grooves", "LFOs"})
            platform::removeTree(platform::joinPath(presetBaseFolder(), folder));
    }

    PageRig rig;
};

TEST_F(LibraryCommands, AGrooveIsImportedListedAndSelected) {
    // One quarter note at velocity 100.
    const std::string file = "TVRoZAAAAAYAAAABAGBNVHJrAAAADACQPGRggDwAAP8vAA==";
    // The list name is the file name in capitals without .mid. Selecting is stricter than
    // importing: my beat in small letters is refused below.
    const std::string groove = R"(virelaSetGroove({"name":"MY BEAT","len":4,"notes":[[0,100,1]]}))";

    const std::string imported = rig.say("__grooveImport", R"({"name":"my beat.mid","bytes":")" + file + "\"}");
    EXPECT_TRUE(contains(imported, groove));
    EXPECT_TRUE(contains(imported, R"(virelaSetGrooveList(["MY BEAT"]))"));
    EXPECT_TRUE(imported.ends_with("virelaGroove" + result(true, "MY BEAT")));
    EXPECT_TRUE(rig.takeDirty());

    EXPECT_TRUE(rig.say("__grooveImport", "[]").ends_with(result(false, "GROOVE", "message")));
    EXPECT_TRUE(rig.say("__grooveImport", R"({"name":"a","bytes":"!"})").ends_with(result(false, "A", "bytes")));
    EXPECT_TRUE(rig.say("__grooveSelect", "my beat").ends_with(result(false, "MY BEAT", "name")));
    EXPECT_TRUE(rig.say("__grooveSelect", "OTHER").ends_with(result(false, "OTHER", "file")));
    EXPECT_EQ(rig.say("__grooveOther", ""), "");
    EXPECT_FALSE(rig.takeDirty());

    const std::string cleared = rig.say("__grooveSelect", "");
    EXPECT_TRUE(contains(cleared, "virelaSetGroove(null)"));
    EXPECT_TRUE(cleared.ends_with(result(true, "")));
    EXPECT_TRUE(contains(rig.say("__grooveSelect", "MY BEAT"), groove));
    EXPECT_TRUE(contains(rig.say("__grooveList", ""), R"(virelaSetGrooveList(["MY BEAT"]))"));
}

TEST_F(LibraryCommands, AShapeGoesThroughItsLibraryOnTheSideThatIsShown) {
    // Closes the object as well as the points, so the same text ends the message sent and the
    // shape expected back.
    const std::string points = R"("points":[[0,0,0],[1,1,0.5]]})";
    const std::string edited = rig.click("__lfoShapeEdit", R"({"lfo":2,"drawn":false,"name":"",)" + points);
    EXPECT_TRUE(contains(edited, R"("lfo2":{"A":{"drawn":false,"name":"",)" + points + R"(,"B":null})"));
    EXPECT_FALSE(contains(edited, "Result"));

    const std::string saved = rig.say("__lfoShapeSave", R"({"lfo":2,"name":"RAMP"})");
    EXPECT_TRUE(contains(saved, R"("lfo2":{"A":{"drawn":false,"name":"RAMP")"));
    EXPECT_TRUE(contains(saved, R"(virelaLfoShapeList(["RAMP"]))"));
    EXPECT_TRUE(saved.ends_with("virelaLfoShape" + result(true, "RAMP")));
    // Only a true overwrites: the number 1 does not count, and the name is reported as existing.
    EXPECT_TRUE(rig.say("__lfoShapeSave", R"({"lfo":2,"name":"RAMP","overwrite":1})")
                    .ends_with(result(false, "RAMP", "exists")));
    EXPECT_TRUE(
        rig.say("__lfoShapeSave", R"({"lfo":2,"name":"RAMP","overwrite":true})").ends_with(result(true, "RAMP")));

    const std::string renamed = rig.say("__lfoShapeRename", R"({"from":"RAMP","to":"UP"})");
    EXPECT_TRUE(contains(renamed, R"(virelaLfoShapeList(["UP"]))"));
    EXPECT_TRUE(renamed.ends_with(result(true, "UP")));

    // Halfway counts as side B, where LFO 2 has no shape yet. The load then goes to B of LFO 1,
    // and the shape saved with drawn false comes back with drawn true.
    rig.send(hosting::paramEvent(kParamCrossfader, 0.5));
    EXPECT_TRUE(rig.say("__lfoShapeSave", R"({"lfo":2,"name":"B"})").ends_with(result(false, "B", "nothing drawn")));
    const std::string loaded = rig.say("__lfoShapeLoad", R"({"lfo":1,"name":"UP"})");
    EXPECT_TRUE(contains(loaded, R"("lfo1":{"A":null,"B":{"drawn":true,"name":"UP",)" + points));
    EXPECT_TRUE(loaded.ends_with(result(true, "UP")));

    const std::string deleted = rig.say("__lfoShapeDelete", R"({"name":"UP"})");
    EXPECT_TRUE(contains(deleted, "virelaLfoShapeList([])"));
    EXPECT_TRUE(deleted.ends_with(result(true, "UP")));
}

TEST_F(LibraryCommands, ARefusedShapeCommandSaysWhyAndChangesNothing) {
    // The third column is the name as the answer tidies it: capitals, a space for the quote, B for
    // ../b. The rename is refused for its new name although no shape A exists either, so names are
    // checked before files.
    const std::array<const char*, 4> cases[] = {
        {"__lfoShapeEdit", "[1]", "", "message"},
        {"__lfoShapeOther", R"({"name":"a"})", "A", "message"},
        {"__lfoShapeEdit", R"({"lfo":3})", "", "lfo"},
        {"__lfoShapeSave", R"({"lfo":1.5,"name":"A"})", "A", "lfo"},
        {"__lfoShapeLoad", R"({"name":"A"})", "A", "lfo"},
        {"__lfoShapeEdit", R"({"lfo":1,"drawn":true,"name":"","points":[[0,0,0],[0.9,0,0]]})", "", "lfoShape.x ends"},
        {"__lfoShapeSave", R"({"lfo":1,"name":"low\"er"})", "LOW ER", "name"},
        {"__lfoShapeSave", R"({"lfo":1,"name":"CON"})", "CON", "reserved name"},
        {"__lfoShapeLoad", R"({"lfo":1,"name":"NONE"})", "NONE", "file"},
        {"__lfoShapeRename", R"({"from":"A","to":"../b"})", "B", "name"},
        {"__lfoShapeDelete", R"({"name":"NONE"})", "NONE", "file"},
    };
    for (const auto& [command, value, name, reason] : cases)
        EXPECT_TRUE(contains(rig.say(command, value), result(false, name, reason))) << value;
    EXPECT_FALSE(rig.takeDirty());
}

}  // namespace
}  // namespace virela::test

/*
 * Drives the editor's message handling from the page's side: a message goes in through the rig's
 * screen, and the test looks at what came out, as hook calls, scripts run in the page or requests
 * recorded by the desktop. The rig owns the host, and resetting it stands for closing the editor.
 * Hook calls and scripts pile up until a test takes them, so the loops empty them before the next
 * case. The tuning and preset tests write files under the preset base folder and remove them at
 * the end.
 */
#include <gtest/gtest.h>

#include "editor/ScriptText.h"
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/editor/EditorRig.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Texts = std::vector<std::string>;

TEST(Router, SendsEachMessageToItsHook) {
    // A name without a case of its own goes out as a parameter, where text reads as 0, and null
    // and the overflowing 1e999 as nan. Lists are cut and clamped: [0.5, 1e300, -2, null, 1]
    // becomes 0.5 1 0, since reading stops at null, while a null in first place drops the message.
    // Nine ties or ratios shrink to eight. Three labels for two intervals are cut to two, but two
    // labels for three intervals are dropped altogether, and a period of 1 becomes 2.
    const std::pair<std::string, std::string> cases[] = {
        {pageMessage("lineRun", 0.5), "param lineRun 0.5"},
        {pageMessage("__ready", 0), "param __ready 0"},
        {R"({"name":"__undo"})", "param __undo 0"},
        {R"({"name":"fold","value":"1"})", "param fold 0"},
        {R"({"name":"fold","value":null})", "param fold nan"},
        {R"({"name":"fold","value":1e999})", "param fold nan"},
        {pageMessage("", 1), ""},
        {"{not JSON", ""},
        {pageMessage("__keyboard", 1), ""},
        {pageMessage("__uiState", "{\"a\":\"\\n\"}"), "uiState {\"a\":\"\\n\"}"},
        {pageMessage("__uiState", ""), ""},
        {pageMessage("__applyPatch", "{}"), "patch {}"},
        {pageMessage("__applyPatch", 5), ""},
        {pageMessage("__snapshotA", ""), "snapshot 0 "},
        {pageMessage("__snapshotB", "{}"), "snapshot 1 {}"},
        {pageMessage("__snapshotMerge_A", "{}"), "merge 0 {}"},
        {pageMessage("__snapshotMerge_B", "{}"), "merge 1 {}"},
        {pageMessage("__snapshotClear_A", 1), "clear 0"},
        {pageMessage("__snapshotClear_B", 1), "clear 1"},
        {pageMessage("__saveKit", "a"), "kit save a"},
        {pageMessage("__loadKit", "a"), "kit load a"},
        {pageMessage("__loadSample", "é.wav"), "sample é.wav"},
        {pageMessage("__clearTuning", 0), "clearTuning"},
        {pageMessage("__grooveSelect", "A"), "groove __grooveSelect A"},
        {pageMessage("__lfoShapeEdit", "{}"), "lfoShape __lfoShapeEdit {}"},
        {pageMessage("__seqSteps_1", "[0.5, 1e300, -2, null, 1]"), "steps 1 0.5 1 0"},
        {pageMessage("__seqSteps_1", "[]"), "steps 1"},
        {pageMessage("__seqSteps_2", "[0.25]"), "steps 2 0.25"},
        {pageMessage("__seqSteps_0", "{}"), ""},
        {pageMessage("__seqSteps_0", "[null, 1]"), ""},
        {pageMessage("__seqTies_0", "[]"), "ties 0"},
        {pageMessage("__seqTies_1", "[1,0,2,0,0,0,0,1,1]"), "ties 1 1 0 1 0 0 0 0 1"},
        {pageMessage("__ratioSelection", "[]"), "ratios"},
        {pageMessage("__ratioSelection", "[[1,-1],[2],[1e99,0],[4],[5],[6],[7],[8],[9]]"),
         "ratios 1/-1 2/0 2147483647/0 4/0 5/0 6/0 7/0 8/0"},
        {pageMessage("__tuningEmbed", R"({"name":"n","period":3,"intervals":[1,1.5],"labels":["a","b","c"]})"),
         "embed n 3 1 1.5 a b"},
        {pageMessage("__tuningEmbed", R"({"name":"n","period":1,"intervals":[1,1.2,1.5],"labels":["a","b"]})"),
         "embed n 2 1 1.2 1.5"},
        {pageMessage("__tuningEmbed", R"({"name":"n","intervals":[]})"), ""},
    };
    EditorRig rig;
    for (const auto& [message, call] : cases) {
        // Taking the calls leaves the list empty, so a message that should do nothing is compared
        // with an empty text and not with the call before it.
        rig.screen.post(message);
        EXPECT_EQ(joined(std::exchange(rig.hookCalls, {})), call) << message;
    }
}

// The second host has a single hook, and that one throws. Neither the exception nor the missing
// parameter hook may stop the host, which the last tick shows by still sending voice activity to
// the page.
TEST(Router, SurvivesMissingAndThrowingHooks) {
    EditorRig rig;
    rig.host.reset();
    WebViewHost host(*rig.desktop, rig.feed, {.onUiState = [](auto) { throw std::bad_alloc(); }});
    host.attach(1);
    rig.post("__uiState", "{}");
    rig.post("fold", 1);
    EXPECT_TRUE(contains(rig.tick(), "virelaSetVoiceActivity"));
}

TEST(Router, IgnoresDocumentsFromElsewhere) {
    EditorRig rig;
    // The first source begins with the same letters as the page's own address, so a comparison
    // that stopped before the slash would let it through. The second differs in its scheme alone.
    for (const char* source : {"https://virela.example.org/", "http://virela.example/", "about:blank", ""})
        rig.screen.client()->onWebMessage(source, pageMessage("__saveKit", "anywhere"));
    EXPECT_EQ(rig.hookCalls, Texts{});
}

TEST(Router, HandsKeysFocusAndTheFolderToTheDesktop) {
    EditorRig rig;
    // Of these, 32.9 gets through, cut to 32, while 0, 255 and 1e300 are out of range. The 254
    // below is still inside it.
    for (const double key : {0.0, 32.9, 255.0, 1e300}) rig.post("__hostKeyDown", key);
    rig.post("__hostKeyUp", 254);
    EXPECT_EQ(rig.screen.record.hostKeys, (std::vector<std::pair<int, bool>>{{32, true}, {254, false}}));

    rig.post("__openPresetsFolder", 0);
    EXPECT_EQ(rig.screen.record.openedFolders, Texts{presetBaseFolder()});

    // The page claims the keyboard with a value above 0.5, so 0.5 itself still counts as off.
    rig.post("__keyboard", 0.5);
    EXPECT_TRUE(rig.screen.client()->keepsFocus());
    rig.post("__keyboard", 0.6);
    EXPECT_FALSE(rig.screen.client()->keepsFocus());
    // The host goes while the page holds the keyboard, and has to give the focus back once.
    rig.host.reset();
    EXPECT_EQ(rig.screen.record.focusReturns, 1);
}

TEST(Router, ListsAndReadsTuningsInsideTheirFolderOnly) {
    EditorRig rig;
    const std::string folder = tuningsFolderPath();
    const auto inFolder = [&](const char* name) {
        return platform::joinPath(folder, platform::withNativeSeparators(name));
    };
    // Files left by an earlier run would show up in the listing below.
    platform::removeTree(folder);
    // A folder whose name ends like a tuning file, which the listing has to pass over. Creating it
    // also makes the tunings folder that the files below need.
    platform::createFolders(inFolder("folder.scl"));
    for (const char* name : {"a-é.scl", "a.scl", "B.SCL", "notes.txt", "../outside.scl"})
        platform::writeNewFile(inFolder(name), "text");
    // At one mebibyte the file is too large to read: its name is still listed, but its text comes
    // back empty.
    platform::writeNewFile(inFolder("huge.scl"), std::string(1'048'576, '!'));

    rig.post("__listTunings", 0);
    // Names come without their ending, whatever its case, and in byte order, so the capital B
    // stands before a.
    EXPECT_EQ(rig.screen.takeScripts(),
              Texts{R"(if(window.virelaTuningFileList) window.virelaTuningFileList(["B","a","a-é","huge"]);)"});

    // A plain name gets an answer even when nothing can be read, with empty text, and an ending in
    // the name is dropped first. A name that leads out of the folder gets no call at all, although
    // outside.scl does exist.
    const std::pair<const char*, const char*> cases[] = {
        {"a-é", "tuningFile a-é text"},
        {"a.SCL", "tuningFile a text"},
        {"B", "tuningFile B text"},
        {"huge", "tuningFile huge "},
        {"none", "tuningFile none "},
        {"../outside", ""},
        {"..\\outside", ""},
        {"none/../../outside", ""},
        {"", ""},
    };
    for (const auto& [name, call] : cases) {
        rig.post("__loadTuning", "{\"name\":" + jsonText(name) + '}');
        EXPECT_EQ(joined(std::exchange(rig.hookCalls, {})), call) << name;
    }
    platform::removeTree(folder);
    // This file was written through "../", so it lies beside the tunings folder and outlives the
    // removal of the tree.
    platform::removeEntry(platform::joinPath(presetBaseFolder(), "outside.scl"));
}

TEST(PresetCommands, SaveListReadAndDelete) {
    EditorRig rig;
    // Posts one command and takes the scripts it caused, so that the next answer starts from
    // nothing.
    const auto answer = [&](const char* name, const std::string& value) {
        rig.post(name, value);
        return joined(rig.screen.takeScripts());
    };
    const std::string save = R"({"path":"User/Pads/it's é.tavro","content":"{\"a\":1}","ifAbsent":1})";
    const std::string path =
        platform::joinPath(presetBaseFolder(), platform::withNativeSeparators("User/Pads/it's é.tavro"));
    // Saving and deleting answer with the same callback: success, the full path and an empty
    // error.
    const std::string saved = "if(window.virelaPresetSaveResult) window.virelaPresetSaveResult(true, " +
                              scriptText(path) + ", decodeURIComponent(''));";

    // The steps build on each other: the second save is refused because ifAbsent is set and the
    // first one made the file, and listing and reading need that file until it is deleted.
    EXPECT_EQ(answer("__savePreset", save), saved);
    EXPECT_TRUE(
        contains(answer("__savePreset", save), "(false, " + scriptText(path) + ", decodeURIComponent('exists'))"));
    EXPECT_EQ(answer("__savePreset", R"({"path":"User/empty.tavro"})"), "");
    EXPECT_TRUE(contains(answer("__listPresets", ""), R"("category":"Pads","isFactory":false,"section":"User"})"));
    // What comes back is not quite what was sent: the content had no flavor, and the answer has
    // one in front of its members.
    EXPECT_EQ(answer("__readPreset", path), "if(window.virelaPresetContent) window.virelaPresetContent(" +
                                                scriptText("{\n  \"flavor\": \"full\",\"a\":1}") + ',' +
                                                scriptText(path) + ");");
    EXPECT_EQ(answer("__deletePreset", path), saved);

    const std::string unreadable =
        "if(window.virelaPresetContent) window.virelaPresetContent(null," + scriptText(path) + ");";
    // The file has just been deleted, and a failed read answers with null in place of the content.
    EXPECT_EQ(answer("__loadPreset", path), unreadable);
    // The byte E9 opens a longer UTF-8 sequence, which the quote after it breaks off.
    platform::writeNewFile(path, "{\"name\":\"\xE9\"}");
    EXPECT_EQ(answer("__readPreset", path), unreadable) << "text that is not UTF-8";
    platform::removeEntry(path);
}

TEST(PresetCommands, ExportAndImportGoThroughDialogs) {
    EditorRig rig;
    const TempFolder folder;
    platform::FileDialog shown;
    // Each dialog gets the same path as its answer, so the export writes the file that the import
    // then reads.
    rig.screen.surroundings.answerDialog = [&](const platform::FileDialog& dialog) {
        shown = dialog;
        return folder / "out.tavro";
    };

    // No filename is given, so the dialog proposes preset.tavro. The lite flavor reaches the file
    // as full.
    rig.post("__exportTavro", R"({"content":"{\"flavor\":\"lite\"}"})");
    EXPECT_EQ(shown.mode, platform::FileDialog::Mode::Save);
    EXPECT_EQ(shown.proposedName, "preset.tavro");
    EXPECT_EQ(folder.read("out.tavro"), R"({"flavor":"full"})");
    EXPECT_TRUE(contains(joined(rig.screen.takeScripts()), "virelaPresetSaveResult(true, "));

    rig.post("__importTavro", 0);
    EXPECT_EQ(shown.mode, platform::FileDialog::Mode::Open);
    EXPECT_EQ(rig.screen.takeScripts(),
              Texts{"if(window.virelaImportTavro) window.virelaImportTavro(decodeURIComponent("
                    "'%7B%22flavor%22%3A%22full%22%7D'));"});

    // The byte FF occurs nowhere in UTF-8, so the import answers with null and a reason.
    folder.write("out.tavro", "\xFF");
    rig.post("__importTavro", 0);
    EXPECT_EQ(rig.screen.takeScripts(),
              Texts{"if(window.virelaImportTavro) window.virelaImportTavro(null,decodeURIComponent("
                    "'refused%3A%20not%20UTF-8%20text'));"});

    rig.post("__chooseSample", 1);
    EXPECT_EQ(shown.typeName, "WAV audio (*.wav)");
    // The slash binds before the plus, so the path is joined first. The file still holds the FF
    // byte, but a sample's path is handed on all the same.
    EXPECT_EQ(rig.hookCalls, Texts{"sample " + folder / "out.tavro"});
}

TEST(PresetCommands, ADialogThatOutlivesTheEditorGetsNoAnswer) {
    const TempFolder folder;
    for (const char* name : {"__importTavro", "__exportTavro", "__chooseSample"}) {
        EditorRig rig;
        rig.screen.surroundings.answerDialog = [&](const platform::FileDialog&) {
            // The editor closes while the dialog is open, yet the dialog still returns a usable
            // path.
            rig.host.reset();
            return folder.write("a.tavro", "{}");
        };
        rig.post(name, R"({"content":"{}"})");
        // The host is reset by the dialog's answer alone, so this also proves that the dialog was
        // asked for.
        EXPECT_FALSE(rig.host) << name;
        EXPECT_EQ(joined(rig.screen.record.scripts) + joined(rig.hookCalls), "") << name;
    }
}

}  // namespace
}  // namespace virela::test

/*
 * Runs the preset library against temporary folders: listing by section, reading, saving,
 * deleting, importing and exporting, and stamping the flavor into a preset's text. Paths are tried
 * both relative to the base folder and absolute, because the page may send either. Saving,
 * deleting and exporting report through an error text that is empty on success; reading gives an
 * optional text, and importing an optional result that may carry a refusal. The stamp is checked
 * on short texts first and then on the presets of the built-in bank.
 */
#include <gtest/gtest.h>

#include "base/Json.h"
#include "library/PresetFiles.h"
#include "library/PresetList.h"
#include "platform/Files.h"
#include "resources/Resources.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/library/RacingSaves.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

const std::string kFull = R"({"flavor":"full"})";

// The preset sixteen folders below User is found and the one a level deeper is not. The folder
// named like a preset and the text file stay out, and Factory comes before User.
TEST(Presets, AreListedBySectionToSixteenLevels) {
    const TempFolder base;
    std::string deep = "User/";
    for (int level = 0; level < 16; ++level) deep += "d/";
    for (const std::string& path :
         std::vector<std::string>{"User/A/B/Glöckchen.TAVRO", "User/top.v2.tavro", "User/notes.txt",
                                  "User/folder.tavro/x", "Factory/init.tavro", deep + "in.tavro", deep + "d/out.tavro"})
        base.write(path, "");
    // The link leads back to User; if the listing followed it, the same presets would turn up
    // again below A/loop.
    createLink(base / "User/A/loop", base / "User");

    const PresetList list = listPresets(base.path());
    std::vector<std::string> found;
    for (const auto& entry : list.entries)
        found.push_back((entry.isFactory ? "F " : "U ") + entry.category + '|' + entry.name);
    // Sixteen times "d" with fifteen slashes between them makes the 31 characters taken from deep,
    // after the 5 of "User/" and without the last slash.
    EXPECT_EQ(found,
              (std::vector<std::string>{"F |init", "U A/B|Glöckchen", "U " + deep.substr(5, 31) + "|in", "U |top.v2"}));
    EXPECT_EQ(list.entries[1].path, base / "User/A/B/Glöckchen.TAVRO");
    EXPECT_EQ(list.errors, "");
}

TEST(Presets, AMissingSectionIsSilentAndABrokenOneIsReported) {
    const TempFolder base;
    EXPECT_EQ(listPresets(base.path()).errors, "");
    base.write("User", "a file in the folder's place");
    EXPECT_TRUE(listPresets(base.path()).errors.starts_with("list " + base / "User" + ": "));
}

TEST(Presets, TheListIsJson) {
    // A factory entry without a category gets "Factory" as its category. The quote, backslash and
    // control character are escaped, while é stays as UTF-8.
    const PresetListEntry entries[] = {{"a\"\x1f", "C:\\é", "", true}, {"b", "p", "Pads", false}};
    EXPECT_EQ(presetListJson(entries),
              R"([{"name":"a\"\u001f","path":"C:\\é","category":"Factory","isFactory":true,"section":"Factory"},)"
              R"({"name":"b","path":"p","category":"Pads","isFactory":false,"section":"User"}])");
}

TEST(Presets, NoPathFromThePageReachesOutsideItsSection) {
    const TempFolder base;
    const std::string secret = base.write("secret.tavro", "secret");
    const std::string factory = base.write("Factory/a.tavro", "one\r\ntwo\r");
    base.write("User/b.txt", "");
    // Reading is allowed in Factory and turns each CR LF pair into LF; the lone CR at the end
    // stays.
    EXPECT_EQ(readPreset(base.path(), factory), "one\ntwo\r");

    // The same file is reached for directly, through a parent step, and through a parent step with
    // backslashes, which has to be refused on systems where a backslash is no separator too.
    for (const std::string& path : {secret, base / "User/../secret.tavro", base / "User" + "\\..\\secret.tavro"}) {
        EXPECT_FALSE(readPreset(base.path(), path)) << path;
        EXPECT_EQ(savePreset(base.path(), path, kFull, false).error, "refused: outside User/") << path;
        EXPECT_EQ(deletePreset(base.path(), path).error, "refused: outside User/") << path;
    }
    EXPECT_EQ(savePreset(base.path(), factory, kFull, false).error, "refused: outside User/");
    EXPECT_EQ(deletePreset(base.path(), factory).error, "refused: outside User/");
    EXPECT_EQ(savePreset("", "User/a.tavro", kFull, false).error, "refused: outside User/");
    // A file with another extension and a missing preset get the same answer.
    for (const char* path : {"User/b.txt", "User/none.tavro"})
        EXPECT_EQ(deletePreset(base.path(), path).error, "refused: not a preset file");
    // Compares the bytes on disk, so it also shows that reading did not rewrite the line ends.
    EXPECT_EQ(base.read("secret.tavro") + base.read("Factory/a.tavro"), "secretone\r\ntwo\r");
}

TEST(Presets, AreSavedDeletedAndExported) {
    const TempFolder base;
    // The path is relative and Pads does not exist yet: saving creates the folder and returns the
    // full path, which the next steps use.
    const SaveResult saved = savePreset(base.path(), "User/Pads/Glöckchen.tavro", kFull, true);
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(saved.path, base / "User/Pads/Glöckchen.tavro");
    EXPECT_EQ(savePreset(base.path(), saved.path, "{}", true).error, "exists");
    EXPECT_EQ(importPreset(saved.path)->text, kFull);
    EXPECT_EQ(deletePreset(base.path(), saved.path).error, "");
    EXPECT_EQ(platform::fileKind(saved.path), platform::FileKind::NotFound);

    EXPECT_EQ(exportPreset(base / "ö.tavro", kFull).error, "");
    // A folder as the target fails in the export itself; a file in the place of a parent folder
    // fails earlier, when the folders are made.
    EXPECT_TRUE(exportPreset(base / "User", kFull).error.starts_with("export " + base / "User" + ": "));
    EXPECT_TRUE(exportPreset(base / "ö.tavro/a", kFull).error.starts_with("export mkdir "));
}

// Two instances, say in two hosts, that save a new preset under one name at once. The slow disk keeps both of them
// between the check for the name and the rename for a while.
TEST(Presets, OfTwoSavesAsNewToOneNameOneSucceedsAndTheOtherFindsItThere) {
    using namespace std::chrono_literals;
    const TempFolder base;
    FakeFileLayer slowDisk;
    slowDisk.slowFlushesBy(5ms);
    // Who wins a race depends on timing, so fifty names give fifty chances to catch a gap between
    // check and rename.
    expectOneOfTwoSavesAsNewToANameWins(base, 50);
}

TEST(Presets, AnImportSaysWhyAFileHoldsNoPresetText) {
    const TempFolder folder;
    // The second content ends at its first zero byte, since it is built from a plain literal, and
    // is recognised by its two leading bytes. The third has an explicit length of 4 and no such
    // mark, so its zero bytes must give it away. A UTF-8 mark is accepted and kept in the text.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF{}", ""},
        {"\xFF\xFE{\0}\0", "refused: UTF-16 text, not UTF-8"},
        {std::string("{\0}\0", 4), "refused: UTF-16 text, not UTF-8"},
        {"{\"name\":\"\xE9\"}", "refused: not UTF-8 text"},
        {std::string((16u << 20) + 1, ' '), "refused: larger than 16 MiB"},
    };
    for (const auto& [content, refusal] : cases) {
        const std::string path = folder.write("User/import.tavro", content);
        const auto imported = importPreset(path);
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->refusal, refusal);
        EXPECT_EQ(imported->text, refusal.empty() ? content : "");
        EXPECT_EQ(readPreset(folder.path(), path), refusal.empty() ? std::optional(content) : std::nullopt);
    }
    // Exactly 16 MiB still fits; the row above is one byte longer.
    EXPECT_EQ(importPreset(folder.write("fits.tavro", std::string(16u << 20, ' ')))->refusal, "");
    EXPECT_FALSE(importPreset(folder / "missing.tavro"));
}

TEST(Presets, TheFlavorIsStampedInPlace) {
    // Only the value changes, and spaces and line ends around it stay. A missing member goes in
    // right after the brace, with a comma if others follow. A key that differs in case is left
    // alone, and no second member is added.
    const std::pair<const char*, const char*> cases[] = {
        {"{ \"a\":1,\r\n\"flavor\" : \"lite\" }", "{ \"a\":1,\r\n\"flavor\" : \"full\" }"},
        {"{ \"flavor\":  \"full\"}", "{ \"flavor\":  \"full\"}"},
        {" {\"a\":1}", " {\n  \"flavor\": \"full\",\"a\":1}"},
        {"{ }", "{\n  \"flavor\": \"full\" }"},
        {"{\"FLAVOR\":\"lite\"}", "{\"FLAVOR\":\"lite\"}"},
        {"no brace", "no brace"},
    };
    for (const auto& [text, stamped] : cases) EXPECT_EQ(forceFullFlavor(text), stamped);
}

TEST(Presets, TheFlavorStampKeepsAnyJsonValidAndTheMemberSingle) {
    // A search for the bare word would fail here: it also occurs in nested objects and inside a
    // string, and values can hold escaped quotes or a brace. Texts whose top level is no object
    // come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"flavor":"li\"te","x":1})", R"({"flavor":"full","x":1})"},
        {R"({"flavor":"","x":1})", R"({"flavor":"full","x":1})"},
        {R"({"flavor" : 1 ,"x":2})", R"({"flavor" : "full" ,"x":2})"},
        {R"({"flavor":{"a":"}\\"},"x":[{"flavor":"lite"}]})", R"({"flavor":"full","x":[{"flavor":"lite"}]})"},
        {R"({"a":{"flavor":"lite"},"n":"\"flavor\":\"x\"","flavor":null})",
         R"({"a":{"flavor":"lite"},"n":"\"flavor\":\"x\"","flavor":"full"})"},
        {R"({"Flavor":false})", R"({"Flavor":false})"},
        {R"("{ a text")", R"("{ a text")"},
        {R"([{"a":1}])", R"([{"a":1}])"},
    };
    for (const auto& [text, stamped] : cases) {
        const std::string result = forceFullFlavor(text);
        EXPECT_EQ(result, stamped);
        EXPECT_TRUE(parseJson(result)) << result;
    }

    // Every preset of the bank, stamped, holds what it held with the one flavor "full".
    const auto withoutFlavor = [](const JsonPtr& preset) {
        cJSON_DeleteItemFromObjectCaseSensitive(preset.get(), "flavor");
        return printJson(preset.get());
    };
    for (const resources::FactoryBankEntry& row : resources::factoryBank()) {
        if (!row.relPath.ends_with(".tavro")) continue;
        const JsonPtr stamped = parseJson(forceFullFlavor(row.data));
        ASSERT_TRUE(stamped) << row.relPath;
        EXPECT_EQ(jsonString(jsonMember(stamped.get(), "flavor")), "full") << row.relPath;
        EXPECT_EQ(withoutFlavor(stamped), withoutFlavor(parseJson(row.data))) << row.relPath;
    }
}

}  // namespace
}  // namespace virela::test

/*
 * Checks that file content is flushed before a rename puts it in its place, since a power cut
 * could otherwise leave the new name with lost content. Each way of writing runs under its own
 * FakeFileLayer, and the calls it noted are then replayed in order against a set of names known to
 * be on the disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "library/FactoryBank.h"
#include "library/PresetFiles.h"
#include "tests/library/FakeFileLayer.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

TEST(FileFlush, EveryWrittenFileReachesTheDiskBeforeItTakesAnothersPlace) {
    const TempFolder base;
    base.write("User/a.tavro", "old");
    const std::vector<resources::FactoryBankEntry> bank{{"Factory/b.tavro", "b"}, {"Tunings/c.scl", "c"}};
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"a preset saved over another", [&] { savePreset(base.path(), "User/a.tavro", "{}", false); }},
        {"an export", [&] { exportPreset(base / "d.tavro", "{}"); }},
        {"seeding", [&] { seedPresetFolders(base.path(), bank, "one"); }},
        {"any other file", [&] { writeFileAtomically(base / "e", "e"); }},
    };
    for (const auto& [what, write] : writes) {
        FakeFileLayer layer;
        write();
        const std::vector<std::string> calls = layer.takeCalls();
        // A file or folder that was flushed, or took the place of one that was, is on the disk.
        std::set<std::string> onDisk;
        int renames = 0;
        for (const std::string& call : calls) {
            if (call.starts_with("flush ")) onDisk.insert(call.substr(6));
            if (!call.starts_with("rename ")) continue;
            ++renames;
            // The first name starts after the seven characters of "rename " and ends at the next
            // space, so the names used here must have no spaces.
            const std::string from = call.substr(7, call.find(' ', 7) - 7);
            EXPECT_TRUE(onDisk.contains(from)) << what << ": " << call;
            // The new name now holds flushed content, so it may itself be renamed later.
            onDisk.insert(call.substr(call.find(' ', 7) + 1));
        }
        // Without any rename the loop would have checked nothing and still passed.
        EXPECT_GT(renames, 0) << what;
    }
}

}  // namespace
}  // namespace virela::test

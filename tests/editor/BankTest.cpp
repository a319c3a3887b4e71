#include <gtest/gtest.h>

#include "library/FactoryBank.h"
#include "library/FileSafety.h"
#include "library/Folders.h"
#include "platform/Paths.h"
#include "tests/editor/EditorRig.h"

namespace virela::test {
namespace {

// An editor that opens while the bank is rewritten lists the presets again once the rewrite ends, and tells how it
// went.
TEST(Bank, AnEditorListsThePresetsAgainOnceTheBankIsRewritten) {
    finishSeeding();
    ASSERT_EQ(writeFileAtomically(platform::joinPath(presetBaseFolder(), ".factory-bank"), "an older bank"), "");
    EditorRig rig;
    ASSERT_TRUE(seedingUnderWay());
    // The editor's tick takes the rewrite's steps.
    std::string scripts;
    for (int tick = 0; tick < 10000 && seedingUnderWay(); ++tick) scripts += rig.tick();
    ASSERT_FALSE(seedingUnderWay());
    EXPECT_NE(scripts.find("window.virelaSeedStatus(true, "), scripts.npos) << scripts.substr(0, 200);
    const std::size_t list = scripts.find("window.virelaPresetList([{");
    ASSERT_NE(list, scripts.npos) << scripts.substr(0, 200);
    EXPECT_NE(scripts.find("Lab 1 Orbital Bells", list), scripts.npos);
    EXPECT_EQ(rig.tick().find("virelaPresetList"), std::string::npos);
}

}  // namespace
}  // namespace virela::test

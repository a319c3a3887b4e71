#include "platform/Folders.h"
#include "platform/SharedLibrary.h"
#include "tests/module/PureTone.h"

namespace virela::test {
namespace {

// The tests' library carries the real one's path as its name, so the loader hands it to the module once it is loaded.
TEST(Mts, AMasterSetsThePitchesAndFiltersKeysUntilItLeaves) {
    const platform::SharedLibrary master(platform::moduleFolder() + "/mts_master.library");
    ASSERT_TRUE(master.isLoaded());
    const auto setPresent = master.find<void(bool)>("setPresent");
    PureTone rig;

    setPresent(true);
    EXPECT_NEAR(cents(rig.pitchOf(60), 300.0), 0.0, 1.0);
    EXPECT_NEAR(cents(rig.pitchOf(70), 600.0), 0.0, 1.0);
    EXPECT_NEAR(cents(rig.pitchOf(60, 3), 450.0), 0.0, 1.0);
    EXPECT_LT(decibels(rms(rig.play({hosting::noteOnEvent(61, 1.0)}, 4800))), -100.0);

    setPresent(false);
    EXPECT_NEAR(cents(rig.pitchOf(61), 277.183), 0.0, 1.0);
}

}  // namespace
}  // namespace virela::test

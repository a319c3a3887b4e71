#include "platform/Folders.h"
#include "platform/SharedLibrary.h"
#include "tests/module/PureTone.h"

namespace virela::test {
namespace {

// The tests' stand-in is what the module finds under the real library's path (see tests/support).
TEST(Mts, AMasterSetsThePitchesAndFiltersKeysUntilItLeaves) {
    const platform::SharedLibrary master(platform::mtsLibraryPath());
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

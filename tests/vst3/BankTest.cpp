#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "tests/vst3host/Vst3Rig.h"

namespace virela::test {
namespace {

constexpr std::string_view kOlderStamp = "0123456789abcdef";
// Far more than a rewrite of the bank takes: every idle writes a file at least.
constexpr int kIdleTurns = 2000;

std::string bankFile(std::string_view relative) {
    return platform::joinPath(
        platform::joinPath(platform::roamingDataFolder(), platform::withNativeSeparators("Tavros/Virela")),
        platform::withNativeSeparators(relative));
}

void replaceFile(std::string_view relative, std::string_view content) {
    const std::string path = bankFile(relative);
    platform::createFolders(std::string(platform::parentPath(path)));
    platform::removeEntry(path);
    ASSERT_FALSE(platform::writeNewFile(path, content));
}

std::string stamp() { return platform::readRegularFile(bankFile(".factory-bank"), 64).value_or(""); }

// The host lets go of the factory once it has made the instance, as most do; the rewrite that the instance's start
// began goes on in its idles all the same.
TEST(Vst3Bank, AnInstanceRewritesAnOlderBankAfterTheHostLetsGoOfTheFactory) {
    replaceFile(".factory-bank", kOlderStamp);
    replaceFile("Factory/stray.tavro", "{}");
    Vst3Rig rig;
    for (int turn = 0; turn < kIdleTurns && stamp() == kOlderStamp; ++turn) rig.host.loop->turn();
    EXPECT_NE(stamp(), kOlderStamp);
    EXPECT_EQ(stamp().size(), 16u);
    EXPECT_EQ(platform::fileKind(bankFile("Factory/stray.tavro")), platform::FileKind::NotFound);
}

}  // namespace
}  // namespace virela::test

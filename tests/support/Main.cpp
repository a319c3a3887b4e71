#include <gtest/gtest.h>

#include <iostream>

#include "platform/Folders.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const virela::test::TempFolder home;
    virela::test::redirectUserFolders(home.path());
    if (!virela::platform::roamingDataFolder().starts_with(home.path())) {
        std::cerr << "The tests would write to the user's own library, so they do not run.\n";
        return 1;
    }
    if (!virela::test::keepOutsideTuningMastersAway()) {
        std::cerr << "The stand-in for a tuning master's library is missing, so a master could retune the tests.\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}

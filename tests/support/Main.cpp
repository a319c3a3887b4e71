#include <gtest/gtest.h>

#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const virela::test::TempFolder home;
    virela::test::redirectUserFolders(home.path());
    return RUN_ALL_TESTS();
}

/*
 * Gives a test a folder of its own under the temporary folder of GoogleTest, and resolves relative
 * paths for writing and reading through operator/.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace virela::test {

TempFolder::TempFolder() {
    // Random bits mixed with the clock keep apart the folders of test programs that run at once.
    const auto unique = std::random_device()() ^ std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = platform::joinPath(testing::TempDir(), "virela-tëst-" + std::to_string(unique));
    // A true result means failure, which is reported with the path but does not stop the test.
    EXPECT_FALSE(platform::createFolders(path_)) << path_;
}

TempFolder::~TempFolder() { platform::removeTree(path_); }

std::string TempFolder::operator/(std::string_view relative) const {
    return platform::joinPath(path_, platform::withNativeSeparators(relative));
}

std::string TempFolder::write(std::string_view relative, std::string_view content) const {
    const std::string path = *this / relative;
    platform::createFolders(std::string(platform::parentPath(path)));
    // Whatever an earlier write left here goes first, because the content is then written as a new
    // file.
    platform::removeEntry(path);
    EXPECT_FALSE(platform::writeNewFile(path, content)) << path;
    return path;
}

std::string TempFolder::read(std::string_view relative) const {
    return platform::readRegularFile(*this / relative, std::string::npos).value_or("<unreadable>");
}

}  // namespace virela::test

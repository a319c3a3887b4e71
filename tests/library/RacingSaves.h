#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "library/PresetFiles.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace virela::test {

// Saves two presets as new under each of `names` names in User, the two of a name at once from two threads, as two
// instances in two hosts may. One of each two succeeds, the other finds its preset there, and no file is left behind.
inline void expectOneOfTwoSavesAsNewToANameWins(const TempFolder& base, int names) {
    const std::array<std::string, 2> contents{R"({"flavor":"full","by":1})", R"({"flavor":"full","by":2})"};
    for (int pair = 0; pair < names; ++pair) {
        const std::string path = "User/New " + std::to_string(pair) + ".tavro";
        std::array<SaveResult, 2> results;
        // Not std::latch: the MinGW runtime's wait can miss the last arrival's wake-up and sleep for good.
        std::atomic<int> arrived{0};
        {
            const auto save = [&](int which) {
                ++arrived;
                while (arrived.load() < 2) std::this_thread::yield();
                results[which] = savePreset(base.path(), path, contents[which], true);
            };
            const std::jthread first(save, 0), second(save, 1);
        }
        const int winner = results[0].error.empty() ? 0 : 1;
        EXPECT_EQ(results[winner].error, "") << pair;
        EXPECT_EQ(results[1 - winner].error, "exists") << pair;
        EXPECT_EQ(base.read(path), contents[winner]) << pair;
    }
    EXPECT_EQ(platform::listFolder(base / "User").names.size(), static_cast<std::size_t>(names));
}

}  // namespace virela::test

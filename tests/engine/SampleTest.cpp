#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sample/SampleStore.h"
#include "engine/sample/WavReader.h"
#include "tests/engine/WavBytes.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Frames = std::vector<float>;

TEST(Wav, EachFormatIsMixedDownToMono) {
    const std::string extension = bytesOf(0, 8) + bytesOf(3, 2) + std::string(14, '\0');
    struct Case {
        std::string file;
        Frames expected;
    };
    for (const Case& c : {
             Case{wav(wavFormat(1, 2, 16) + chunk("data", bytesOf(0x8000, 2) + bytesOf(0x4000, 2))), {-0.25f}},
             Case{wav(chunk("odd ", "x") + wavFormat(1, 1, 24) + chunk("data", bytesOf(0xC00000, 3))), {-0.5f}},
             Case{wav(chunk("data", bytesOf(0x20000000, 4)) + wavFormat(1, 1, 32)), {0.25f}},
             Case{wav(wavFormat(0xFFFE, 2, 32, extension) + chunk("data", bytesOf(0x7FC00000'3F800000, 8))), {0.5f}},
             Case{wav(wavFormat(1, 1, 16) + "data" + bytesOf(0xFFFFFFFF, 4) + bytesOf(0x4000, 3)), {0.5f}},
         }) {
        const SampleBuffer read = parseWav(c.file).value_or(SampleBuffer{});
        EXPECT_EQ(read.frames, c.expected);
        EXPECT_EQ(read.sampleRate, 44100.0);
    }
}

TEST(Wav, OtherFormatsAndEveryTruncationAreRefused) {
    const std::string data = chunk("data", bytesOf(1, 8));
    for (const std::string& format : {wavFormat(1, 1, 8), wavFormat(3, 1, 64), wavFormat(1, 0, 16), std::string()})
        EXPECT_FALSE(parseWav(wav(format + data)));

    const std::string whole = wav(wavFormat(1, 2, 32) + data);
    ASSERT_TRUE(parseWav(whole));
    for (std::size_t size = 0; size < whole.size(); ++size) EXPECT_FALSE(parseWav(whole.substr(0, size))) << size;
}

TEST(Samples, TheLatestLoadPlaysAndAFailedOneLeavesNoSample) {
    const TempFolder folder;
    const auto fileOf = [&](int frames) {
        return folder.write("s.wav", wav(wavFormat(1, 1, 16) + chunk("data", std::string(2 * frames, 'a'))));
    };
    SampleStore store;
    const auto playedFrames = [&] {
        store.takeOver();
        return store.active()->frames.size();
    };
    store.loadSample(fileOf(3));
    EXPECT_EQ(store.loadSample(fileOf(5)), SampleStatus::Loaded);
    EXPECT_EQ(playedFrames(), 5u);
    store.loadSample(fileOf(7));
    EXPECT_EQ(playedFrames(), 7u);

    EXPECT_EQ(store.loadSample(folder.path()), SampleStatus::Missing);
    EXPECT_EQ(store.path(), folder.path());
    EXPECT_EQ(playedFrames(), 0u);
    EXPECT_EQ(store.loadSample(""), SampleStatus::None);
}

}  // namespace
}  // namespace virela::test

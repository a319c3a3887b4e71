/*
 * Assembles WAV files byte by byte and checks what parseWav makes of them, then drives a
 * SampleStore through good and failed loads. The string helpers nest, chunk inside riff inside
 * wav, so that a case states only its format fields and data bytes. In the store a load is not
 * heard until takeOver runs, which is why the frame counter there calls it before reading the
 * active sample.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/sample/SampleStore.h"
#include "engine/sample/WavReader.h"
#include "tests/support/SavedData.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Frames = std::vector<float>;

// The size field holds the unpadded length, and an odd body gets one zero byte after it: "odd" is
// stored as size 3 but takes 4 bytes, which keeps the next chunk on an even offset.
std::string chunk(const std::string& id, const std::string& body) {
    return id + u32(body.size()) + body + std::string(body.size() % 2, '\0');
}

std::string formatFields(int tag, int channels, int bits, int rate = 44100) {
    return u16(tag) + u16(channels) + u32(rate) + u32(0) + u16(0) + u16(bits);
}

std::string riff(const std::string& chunks) { return "RIFF" + u32(4 + chunks.size()) + "WAVE" + chunks; }

std::string wav(const std::string& format, const std::string& data) {
    return riff(chunk("fmt ", format) + chunk("data", data));
}

std::string floatBits(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
std::string u24(std::uint32_t value) { return u32(value).substr(0, 3); }

TEST(Wav, EveryAcceptedFormatIsMixedDownToMono) {
    // The extensible tag defers to a second tag at byte 24 of the chunk, after the 16 common bytes
    // and 8 more; here it is 3, for float.
    const std::string extensibleFloat =
        formatFields(0xFFFE, 2, 32) + std::string(8, '\0') + u16(3) + std::string(14, '\0');
    const std::string mono16 = chunk("fmt ", formatFields(1, 1, 16));
    // Channels are averaged: 0x4000 and 0x2000 are 0.5 and 0.25, giving 0.375. Non-finite floats
    // count as 0 and huge ones are limited to 1e6 either way. The last two cases show that a later
    // data chunk replaces an earlier one, and that an oversized length is cut to the whole frames
    // present.
    const std::vector<std::pair<std::string, Frames>> cases{
        {wav(formatFields(1, 2, 16), u16(0x4000) + u16(0x2000) + u16(0x8000) + u16(0)), {0.375f, -0.5f}},
        {wav(formatFields(1, 1, 24), u24(0xC00000) + u24(1)), {-0.5f, 0x1p-23f}},
        {wav(formatFields(1, 1, 32), u32(0x20000000)), {0.25f}},
        {wav(formatFields(3, 1, 32), floatBits(1.5f) + floatBits(INFINITY)), {1.5f, 0.0f}},
        {wav(formatFields(3, 1, 32), floatBits(2.8e20f) + floatBits(-3e38f)), {1e6f, -1e6f}},
        {wav(extensibleFloat, floatBits(NAN) + floatBits(0.5f)), {0.25f}},
        {riff(chunk("data", u16(1)) + chunk("LIST", "odd") + chunk("data", u16(0x4000)) + mono16), {0.5f}},
        {riff(mono16 + "data" + u32(0xFFFFFFFF) + u16(0x4000) + "x"), {0.5f}},
    };
    for (const auto& [bytes, frames] : cases) {
        const std::optional<SampleBuffer> sample = parseWav(bytes);
        ASSERT_TRUE(sample) << frames.front();
        EXPECT_EQ(sample->frames, frames);
        EXPECT_EQ(sample->sampleRate, 44100.0);
    }
}

TEST(Wav, WhatCannotBePlayedIsRefused) {
    const std::string data(16, '\1');
    for (const std::string& format :
         {formatFields(1, 1, 8), formatFields(3, 1, 64), formatFields(2, 1, 16), formatFields(1, 0, 16),
          formatFields(1, 1, 0), formatFields(1, 1, 16, 0), formatFields(1, 0xFFFF, 32), formatFields(0xFFFE, 1, 16)})
        EXPECT_FALSE(parseWav(wav(format, data)));

    const std::string whole = wav(formatFields(1, 1, 16), u16(1));
    ASSERT_TRUE(parseWav(whole));
    EXPECT_FALSE(parseWav("RIFX" + whole.substr(4)));
    // The data is one 2-byte frame at the very end, so losing even the last byte leaves no whole
    // frame to play.
    for (std::size_t size = 0; size < whole.size(); ++size) EXPECT_FALSE(parseWav(whole.substr(0, size))) << size;
}

TEST(Wav, ALongFileKeepsItsBeginning) {
    // 17,000,000 bytes are 8,500,000 frames of 16 bits, which is above the limit of 8,388,608.
    EXPECT_EQ(parseWav(wav(formatFields(1, 1, 16), std::string(17'000'000, '\1'))).value().frames.size(), 8'388'608u);
}

TEST(Samples, TheNextBlockTakesTheLatestLoadAndAFailedOneLeavesNoSample) {
    const TempFolder folder;
    SampleStore store;
    const auto framesPlayed = [&] {
        store.takeOver();
        return store.active()->frames.size();
    };
    EXPECT_EQ(store.loadSample(folder.write("a.wav", sawWavFile(10))), SampleStatus::Loaded);
    EXPECT_EQ(framesPlayed(), 10u);

    store.loadSample(folder.write("b.wav", sawWavFile(20)));
    store.loadSample(folder.write("c.wav", sawWavFile(30)));
    // Until the next takeOver the first sample stays active; after it the 30 frames play, and the
    // 20 in between are never heard.
    EXPECT_EQ(store.active()->frames.size(), 10u);
    EXPECT_EQ(framesPlayed(), 30u);

    for (const std::string& path : {folder / "gone.wav", folder.path(), folder.write("text.wav", "no sound"),
                                    std::string("/dev/zero"), std::string("\\\\.\\CON")}) {
        EXPECT_EQ(store.loadSample(path), SampleStatus::Missing) << path;
        EXPECT_EQ(store.path(), path);
        EXPECT_EQ(framesPlayed(), 0u);
    }
    EXPECT_EQ(store.loadSample(""), SampleStatus::None);
}

}  // namespace
}  // namespace virela::test

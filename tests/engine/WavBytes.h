/*
 * Puts together RIFF files for the tests as plain strings, from the inside out: numbers become
 * bytes, bytes become chunks, and the chunks go into the outer RIFF header.
 */
#pragma once

#include <cstdint>
#include <string>

// Builds WAV files byte by byte.
namespace virela::test {

// Lowest byte first, as RIFF wants it: 44100 in two bytes gives 0x44, 0xAC.
inline std::string bytesOf(std::uint64_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The size leaves out the zero byte that pads an odd body.
inline std::string chunk(const std::string& id, const std::string& body) {
    return id + bytesOf(body.size(), 4) + body + std::string(body.size() % 2, '\0');
}

inline std::string wavFormat(int tag, int channels, int bits, const std::string& extension = {}) {
    constexpr int kRate = 44100;
    const int frameBytes = channels * bits / 8;
    return chunk("fmt ", bytesOf(tag, 2) + bytesOf(channels, 2) + bytesOf(kRate, 4) + bytesOf(kRate * frameBytes, 4) +
                             bytesOf(frameBytes, 2) + bytesOf(bits, 2) + extension);
}

inline std::string wav(const std::string& chunks) { return "RIFF" + bytesOf(chunks.size() + 4, 4) + "WAVE" + chunks; }

}  // namespace virela::test

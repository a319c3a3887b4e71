/*
 * Walks the chunks of a RIFF file in memory, keeps the last format and the last data it meets, and
 * averages the channels of each frame into one float. The sizes that the file claims are cut to
 * the bytes that are there. A format that can't be read, or data without one whole frame, gives no
 * buffer.
 */
#include "engine/sample/WavReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "base/Saturate.h"
#include "platform/Files.h"

namespace virela {
namespace {

constexpr std::size_t kMaxFileBytes = 268'500'992;
constexpr std::size_t kMaxFrames = 8'388'608;
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;

// Floats may exceed full scale, but 120 dB above it the file is damaged, and more would overflow the voices' sums.
constexpr float kLoudestSample = 1e6f;

constexpr std::uint32_t kIntegerFormat = 1;
constexpr std::uint32_t kFloatFormat = 3;
constexpr std::uint32_t kExtensibleFormat = 0xFFFE;

// The caller makes sure that all the bytes exist. The cast to an unsigned byte keeps values from
// 0x80 up from spreading their sign into the higher bits.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

struct WavFormat {
    std::uint32_t tag = 0, channels = 0, sampleRate = 0, bits = 0;

    bool isFloat() const { return tag == kFloatFormat && bits == 32; }
    bool isInteger() const { return tag == kIntegerFormat && (bits == 16 || bits == 24 || bits == 32); }
    bool isReadable() const { return channels > 0 && sampleRate > 0 && (isFloat() || isInteger()); }

    double sampleAt(std::string_view data, std::size_t index) const {
        // Moving the sample to the top of the word puts the sign in bit 31 and gives all integer
        // widths one scale: 16-bit 0x4000 becomes 0x40000000, which is 0.5. This holds only for
        // the widths that isReadable accepts, as a width of 0 would shift by 32.
        const std::uint32_t word = littleEndian(data, index * (bits / 8), bits / 8) << (32 - bits);
        if (!isFloat()) return std::bit_cast<std::int32_t>(word) * 0x1p-31;
        return std::clamp(finiteOr(std::bit_cast<float>(word), 0.0f), -kLoudestSample, kLoudestSample);
    }
};

// `body` reaches to the end of the file, whatever size the chunk claims.
WavFormat readFormat(std::string_view body, std::size_t chunkSize) {
    WavFormat format{littleEndian(body, 0, 2), littleEndian(body, 2, 2), littleEndian(body, 4, 4),
                     littleEndian(body, 14, 2)};
    // An extensible header keeps the real format tag in the first two bytes of its sub-format, at
    // offset 24.
    if (format.tag == kExtensibleFormat && chunkSize >= 40 && body.size() >= 26) format.tag = littleEndian(body, 24, 2);
    return format;
}

}  // namespace

std::optional<SampleBuffer> parseWav(std::string_view bytes) {
    if (bytes.size() < kRiffHeaderBytes || !bytes.starts_with("RIFF") || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;

    WavFormat format;
    std::string_view data;
    for (std::string_view chunk = bytes.substr(kRiffHeaderBytes); chunk.size() >= kChunkHeaderBytes;) {
        const std::size_t size = littleEndian(chunk, 4, 4);
        const std::string_view body = chunk.substr(kChunkHeaderBytes);
        // The fixed fields end at byte 16, so a shorter body can't be read.
        if (chunk.starts_with("fmt ") && body.size() >= 16) format = readFormat(body, size);
        if (chunk.starts_with("data")) data = body.substr(0, size);
        // Chunks are padded to an even length, so a size of 5 skips 6 bytes. Without the limit,
        // substr would throw on a chunk that claims more than is left.
        chunk = body.substr(std::min(size + size % 2, body.size()));
    }
    if (!format.isReadable()) return std::nullopt;
    // The check above keeps the divisor from being zero. For 16-bit stereo a frame takes 4 bytes,
    // so 1002 bytes give 250 frames and the last 2 are dropped.
    const std::size_t frameCount = std::min(data.size() / (format.channels * format.bits / 8), kMaxFrames);
    if (frameCount == 0) return std::nullopt;

    SampleBuffer buffer{std::vector<float>(frameCount), static_cast<double>(format.sampleRate)};
    std::size_t index = 0;
    for (float& frame : buffer.frames) {
        double sum = 0.0;
        // Samples are interleaved, so one running index passes through the channels of a frame and
        // on to the next.
        for (std::uint32_t channel = 0; channel < format.channels; ++channel) sum += format.sampleAt(data, index++);
        frame = static_cast<float>(sum / format.channels);
    }
    return buffer;
}

std::optional<SampleBuffer> loadWav(const std::string& path) {
    const std::optional<std::string> bytes = platform::readRegularFile(path, kMaxFileBytes, platform::LargerFile::Cut);
    return bytes ? parseWav(*bytes) : std::nullopt;
}

}  // namespace virela

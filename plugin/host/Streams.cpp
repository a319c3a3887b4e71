/*
 * Moves whole byte strings through the partial reads and writes of CLAP streams.
 */
#include "plugin/host/Streams.h"

#include <array>

namespace virela {

bool writeWholeStream(const clap_ostream_t& stream, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::int64_t written = stream.write(&stream, bytes.data(), bytes.size());
        // Zero also fails, since repeating it might never end.
        if (written <= 0 || written > std::ssize(bytes)) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> readWholeStream(const clap_istream_t& stream, std::size_t maxBytes) {
    std::string bytes;
    std::array<char, 4096> piece;
    // With `maxBytes` 10, ten bytes pass because one more read meets the end; eleven leave the
    // loop.
    while (bytes.size() <= maxBytes) {
        const std::int64_t count = stream.read(&stream, piece.data(), piece.size());
        if (count == 0) return bytes;
        if (count < 0 || count > std::ssize(piece)) break;
        bytes.append(piece.data(), static_cast<std::size_t>(count));
    }
    return std::nullopt;
}

}  // namespace virela

/*
 * Walks through text one UTF-8 sequence at a time. firstSequence measures and judges the sequence
 * at the front; isValidUtf8 stops at the first bad one, while copyValidUtf8 writes a question mark
 * for it and goes on. toValidUtf8 runs that copy into a string of its own.
 */
#include "base/Utf8.h"

#include <algorithm>

namespace virela {
namespace {

struct Sequence {
    std::size_t size;
    bool valid;
};

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The text must not be empty. The size is at least 1 even for an invalid sequence, so the callers'
// loops advance.
Sequence firstSequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true};
    // Refuses continuation bytes, C0 and C1, which could only start overlong forms, and leads
    // beyond U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {1, false};

    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view rest = text.substr(1, size - 1);
    if (!std::ranges::all_of(rest, isContinuation)) return {1, false};
    // E2 82 at the end counts as one cut-off character of size 2, whereas E2 41 has already failed
    // above and gives up only its first byte.
    if (text.size() < size) return {text.size(), false};

    const auto second = static_cast<unsigned char>(text[1]);
    const bool overlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
    const bool surrogate = lead == 0xED && second > 0x9F;
    const bool tooHigh = lead == 0xF4 && second > 0x8F;
    return overlong || surrogate || tooHigh ? Sequence{1, false} : Sequence{size, true};
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const Sequence sequence = firstSequence(text);
        if (!sequence.valid) return false;
        text.remove_prefix(sequence.size);
    }
    return true;
}

std::size_t copyValidUtf8(std::string_view text, std::span<char> destination) {
    std::size_t written = 0;
    while (!text.empty()) {
        const Sequence sequence = firstSequence(text);
        const std::string_view character = sequence.valid ? text.substr(0, sequence.size) : "?";
        if (character.size() > destination.size() - written) break;
        written += character.copy(destination.data() + written, character.size());
        text.remove_prefix(sequence.size);
    }
    return written;
}

std::string toValidUtf8(std::string_view text) {
    // A question mark stands for at least one byte, so the result never outgrows the input.
    std::string valid(text.size(), '\0');
    valid.resize(copyValidUtf8(text, valid));
    return valid;
}

std::string_view truncateUtf8(std::string_view text, std::size_t maxBytes) {
    // Past this test text[maxBytes] exists. While it is a continuation byte, a cut there would
    // split a character, so the cut moves back.
    if (text.size() <= maxBytes) return text;
    while (maxBytes > 0 && isContinuation(text[maxBytes])) --maxBytes;
    return text.substr(0, maxBytes);
}

}  // namespace virela

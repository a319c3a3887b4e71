/*
 * Converts bytes to Base64 text and back. Both directions shift input into `bits` and take output
 * from its top, while `count` says how many low bits are still unused. Older bits above those may
 * overflow, as the mask or the cast drops them.
 */
#include "base/Base64.h"

#include "base/Text.h"

namespace virela {
namespace {

constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string text;
    unsigned bits = 0;
    int count = 0;
    for (const char byte : bytes) {
        bits = bits << 8 | static_cast<unsigned char>(byte);
        for (count += 8; count >= 6; count -= 6) text += kDigits[bits >> (count - 6) & 63];
    }
    // "M" is 77: T takes its upper six bits, and the two left over, 01, shift up by 4 to 16, or Q.
    // Padding then gives "TQ==".
    if (count > 0) text += kDigits[bits << (6 - count) & 63];
    return text.append((4 - text.size() % 4) % 4, '=');
}

std::optional<std::string> base64Decode(std::string_view text) {
    const std::string_view digits = trimEnd(text, "=");
    if (text.size() - digits.size() > 2) return std::nullopt;

    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char digit : digits) {
        const std::size_t value = kDigits.find(digit);
        if (value == kDigits.npos) return std::nullopt;
        bits = bits << 6 | static_cast<unsigned>(value);
        for (count += 6; count >= 8; count -= 8) bytes += static_cast<char>(bits >> (count - 8));
    }
    return bytes;
}

}  // namespace virela

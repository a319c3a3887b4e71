#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace virela {

// Strict, as a browser's decoder is: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Writes "?" for every byte that starts no valid character, and once for a character that the end cuts off.
std::string toValidUtf8(std::string_view text);

// The same without allocating: copies as many whole characters as fit and returns their size in bytes.
std::size_t copyValidUtf8(std::string_view text, std::span<char> destination);

// The longest start of a valid text that fits and splits no character.
std::string_view truncateUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace virela

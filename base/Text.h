/*
 * Classifies, compares and trims text by ASCII ranges alone. The case functions leave other bytes
 * as they are, so multibyte UTF-8 characters survive them. The trim functions return views into
 * their argument, which must outlive the result.
 */
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace virela {

// ASCII rules throughout, whatever locale the host has set.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";

inline std::string toLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = toLower(c);
    return lower;
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return toLower(x) == toLower(y); });
}

constexpr bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap for a suffix longer than the
    // text.
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

constexpr std::string_view trimStart(std::string_view text, std::string_view blanks = kWhitespace) {
    // With nothing but blanks the search gives npos, on which substr would throw; the minimum
    // makes it the end.
    return text.substr(std::min(text.find_first_not_of(blanks), text.size()));
}

constexpr std::string_view trimEnd(std::string_view text, std::string_view blanks = kWhitespace) {
    // With nothing but blanks, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(blanks) + 1);
}

constexpr std::string_view trim(std::string_view text, std::string_view blanks = kWhitespace) {
    return trimEnd(trimStart(text, blanks), blanks);
}

}  // namespace virela

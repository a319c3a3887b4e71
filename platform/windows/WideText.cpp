/*
 * Converts text between UTF-8 and UTF-16 by calling each Windows function twice, first without a
 * buffer to learn the length, then to fill a string of that length.
 */
#include "platform/windows/WideText.h"

#include <windows.h>

namespace virela::platform {

std::wstring toUtf16(std::string_view text) {
    // The conversion functions treat a zero length as an error, so empty text never reaches them.
    if (text.empty()) return {};
    const auto convert = [&](wchar_t* out, std::size_t size) {
        return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, static_cast<int>(size));
    };
    std::wstring wide(convert(nullptr, 0), L'\0');
    convert(wide.data(), wide.size());
    return wide;
}

std::string toUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const auto convert = [&](char* out, std::size_t size) {
        return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, static_cast<int>(size),
                                   nullptr, nullptr);
    };
    std::string narrow(convert(nullptr, 0), '\0');
    convert(narrow.data(), narrow.size());
    return narrow;
}

}  // namespace virela::platform

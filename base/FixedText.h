#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/Utf8.h"

namespace virela {

// A short text stored in place, for records that the audio thread copies. Always valid UTF-8: whatever is assigned is
// mended and cut at a character.
template <std::size_t MaxBytes>
class FixedText {
public:
    static constexpr std::size_t kMaxBytes = MaxBytes;

    FixedText() = default;
    explicit FixedText(std::string_view text) {
        copyValidUtf8(text.substr(0, text.find('\0')), std::span(bytes_).first(MaxBytes));
    }

    FixedText& operator=(std::string_view text) { return *this = FixedText(text); }

    std::string_view view() const { return bytes_.data(); }
    const char* c_str() const { return bytes_.data(); }
    bool empty() const { return bytes_[0] == '\0'; }

    bool operator==(const FixedText&) const = default;

private:
    std::array<char, MaxBytes + 1> bytes_{};
};

}  // namespace virela

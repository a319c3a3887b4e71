#pragma once

#include <string>
#include <string_view>

namespace virela::platform {

// Malformed input is converted with replacement characters, never refused.
std::wstring toUtf16(std::string_view text);
std::string toUtf8(std::wstring_view text);

}  // namespace virela::platform

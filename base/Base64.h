#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace virela {

std::string base64Encode(std::string_view bytes);

// The padding may be left out. Nothing for a text with any other character in it, white space included.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace virela

#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "vst3/Sdk.h"

// Texts in the fixed fields of VST3's records. Whatever is written is cut to fit and terminated.
namespace virela::vst3 {

inline constexpr std::size_t kString128Size = 128;

void copyText(std::string_view text, std::span<char8> field);
void copyText(std::string_view text, std::span<char16> field);
std::string toUtf8(const char16* text);

}  // namespace virela::vst3

#include "vst3/Strings.h"

#include <codecvt>
#include <locale>

#include "base/Utf8.h"

namespace virela::vst3 {
namespace {

// Text that cannot be converted reads as empty. The facet is the standard's own and follows no locale.
auto converter() { return std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>("", u""); }

template <typename Text, typename Char>
void fill(const Text& text, std::span<Char> field) {
    const std::size_t size = std::min(text.size(), field.size() - 1);
    *std::copy_n(text.begin(), size, field.begin()) = 0;
}

}  // namespace

void copyText(std::string_view text, std::span<char8> field) { fill(truncateUtf8(text, field.size() - 1), field); }

void copyText(std::string_view text, std::span<char16> field) {
    fill(converter().from_bytes(std::string(truncateUtf8(text, field.size() - 1))), field);
}

std::string toUtf8(const char16* text) {
    std::u16string units;
    for (; *text != 0; ++text) units += static_cast<char16_t>(*text);
    return converter().to_bytes(units);
}

}  // namespace virela::vst3

/*
 * Builds an item name in one pass over the text, then cuts and trims it.
 */
#include "library/ItemNames.h"

#include "base/Text.h"

namespace virela {

std::string sanitizeItemName(std::string_view text, std::string_view alsoKept) {
    constexpr std::size_t kMaxLength = 12;
    std::string name;
    for (const char c : text) {
        if (isDigit(c) || isUpper(c) || isLower(c) || alsoKept.find(c) != alsoKept.npos)
            name += toUpper(c);
        else if (!name.empty() && name.back() != ' ')
            name += ' ';
    }
    // The cut comes before the trim because it can leave a space at the end: "ABCDEFGHIJK LM" is
    // cut after the space and gives "ABCDEFGHIJK".
    return std::string(trimEnd(std::string_view(name).substr(0, kMaxLength)));
}

}  // namespace virela

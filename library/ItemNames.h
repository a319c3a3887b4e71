#pragma once

#include <string>
#include <string_view>

namespace virela {

// At most 12 capitals, digits and characters of `alsoKept`, with one space for each run of anything else between them.
// May be empty.
std::string sanitizeItemName(std::string_view text, std::string_view alsoKept);

inline std::string sanitizeLfoShapeName(std::string_view text) { return sanitizeItemName(text, "-"); }

}  // namespace virela

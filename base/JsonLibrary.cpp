// Compiles cJSON with its three conversions of numbers redirected, because the C library's follow the host's locale.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

// cJSON includes these too. They are read first, so that the macros below do not reach into them.
#include <math.h>
#include <stdlib.h>

#include "base/NumberText.h"

namespace {

double readNumber(const char* text, char** end) {
    std::size_t used = 0;
    const double value = virela::parseNumber(text, &used).value_or(0.0);
    *end = const_cast<char*>(text) + used;
    return value;
}

int scanNumber(const char* text, const char* /*format*/, double* value) {
    const auto number = virela::parseNumber(text);
    *value = number.value_or(0.0);
    return number ? 1 : 0;
}

// cJSON prints a double with 15 digits, and with 17 when those do not read back.
int print(char* out, const char* format, double value) {
    const std::string text = virela::formatGeneral(value, std::strstr(format, "17") ? 17 : 15);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

template <typename... Integers>
int print(char* out, const char* format, Integers... values) {
    return std::sprintf(out, format, values...);
}

}  // namespace

#define strtod readNumber
#define sscanf scanNumber
#define sprintf print
#include <cJSON.c>

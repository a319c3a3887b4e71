#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the C locale prints and reads them, whatever locale the host has set.
namespace virela {

std::string formatGeneral(double value, int digits);  // "%.*g"
std::string formatFixed(double value, int decimals);  // "%.*f"

// "%.17g", which reads back as the same double.
inline std::string formatExact(double value) { return formatGeneral(value, 17); }

// Both read the number at the start of a text, after white space and a sign, as strtod and strtoll do, and ignore what
// follows it. Too large a number becomes infinite or stops at the integer's limit; "inf" and "nan" are numbers too.
// `used` receives the number of characters read.
std::optional<double> parseNumber(std::string_view text, std::size_t* used = nullptr);
std::optional<std::int64_t> parseInteger(std::string_view text, std::size_t* used = nullptr);

}  // namespace virela

/*
 * Formats and parses numbers with std::to_chars and std::from_chars, which ignore the locale. Both
 * parsers first strip what from_chars refuses, return nothing when no number follows, and settle
 * out-of-range input themselves, since from_chars then leaves the value untouched. For that,
 * parseNumber asks isHuge, which reads the exponent with parseInteger.
 */
#include "base/NumberText.h"

#include <array>
#include <charconv>
#include <limits>

#include "base/Text.h"

namespace virela {
namespace {

std::string format(double value, std::chars_format style, int precision) {
    // A sign, 309 digits, the point and 64 decimals make 375 characters, so the cap on the
    // precision keeps the result within the array.
    std::array<char, 400> text;  // the largest double has 309 digits before its point
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, style, std::min(precision, 64));
    return {text.data(), result.ptr};
}

// std::from_chars takes neither white space nor a plus sign.
std::string_view numberStart(std::string_view text) {
    text = trimStart(text);
    // "+-5" keeps its plus, so that from_chars refuses it instead of reading -5.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    return text;
}

// Tells an overflow from an underflow by the power of ten of the first digit that is not zero.
bool isHuge(std::string_view number) {
    const std::size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    const std::string_view digits = number.substr(0, exponentAt);
    const auto point = static_cast<double>(std::min(digits.find('.'), digits.size()));
    const auto firstDigit = static_cast<double>(digits.find_first_of("123456789"));
    const std::int64_t exponent = parseInteger(trimStart(number.substr(exponentAt), "eE")).value_or(0);
    // "1e400" gives 1 - 0 + 400, an overflow; "0.001e-400" gives 1 - 4 - 400, an underflow.
    // Doubles hold the sum because parseInteger may return an exponent at its own limit.
    return point - firstDigit + static_cast<double>(exponent) > 0.0;
}

}  // namespace

std::string formatGeneral(double value, int digits) { return format(value, std::chars_format::general, digits); }

std::string formatFixed(double value, int decimals) { return format(value, std::chars_format::fixed, decimals); }

std::optional<double> parseNumber(std::string_view text, std::size_t* used) {
    const std::string_view number = numberStart(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::invalid_argument) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        value = isHuge({number.data(), end}) ? std::numeric_limits<double>::infinity() : 0.0;
        if (number.starts_with('-')) value = -value;
    }
    // Counted from the start of `text`, so skipped white space and a plus sign are included.
    // Without a number, `used` is not written.
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text, std::size_t* used) {
    using Limits = std::numeric_limits<std::int64_t>;
    const std::string_view number = numberStart(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::invalid_argument) return std::nullopt;
    if (error == std::errc::result_out_of_range) value = number.starts_with('-') ? Limits::min() : Limits::max();
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return value;
}

}  // namespace virela

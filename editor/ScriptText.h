#pragma once

#include <span>
#include <string>
#include <string_view>

// The pieces of a script for the page. Whatever goes in, the script parses and none of it throws: one bad value must
// not take the others in the same script with it.
namespace virela {

// Keeps letters, digits and "-._~", and writes every other byte as "%XX".
std::string percentEncode(std::string_view bytes);

// An expression that gives the page the text, with invalid UTF-8 mended.
std::string scriptText(std::string_view text);

// A number that is not finite is written as 0.
std::string scriptNumber(double value, int decimals);
std::string scriptNumbers(std::span<const double> values, int decimals, std::string_view separator);

inline std::string scriptBool(bool value) { return value ? "true" : "false"; }

// Calls a global function of the page, if the page has it.
std::string callScript(std::string_view callback, std::string_view arguments);

// The same, swallowing whatever the function throws.
std::string guardedCallScript(std::string_view callback, std::string_view arguments);

}  // namespace virela

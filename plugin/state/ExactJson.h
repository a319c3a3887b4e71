#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/Json.h"

// Saved documents show their numbers with six decimals. Where that loses something, an "__exact" object beside them
// holds the full value as text. A copy counts only while it still agrees with the visible number, so that whoever
// edits the number need not know about the copy.
namespace virela {

inline constexpr const char* kExactKey = "__exact";

// The number as it is shown: six decimals, or seven significant digits when it is very small or very large.
double jsonRoundTrip(double value);

// Collects the copies for one object while its numbers are written.
class ExactCopies {
public:
    // Each makes the visible node, and keeps a copy under `key` if that needs one.
    cJSON* number(const char* key, double value);
    cJSON* array(const char* key, std::span<const double> values);
    cJSON* floatArrayToJson(const char* key, std::span<const float> values);

    void add(const char* key, double value);

    // Makes the copies the object's last member, in place of any older ones.
    void attachTo(cJSON* object);

private:
    JsonPtr copies_{cJSON_CreateObject()};
};

// The finite number under `key`, or the item of the array there, from its copy if it has a valid one.
std::optional<double> readExactNumber(const cJSON* object, const char* key);
std::optional<double> readExactNumber(const cJSON* object, const char* key, int index);

// The integer value of any node: a number truncated and saturated, 1 for true, otherwise 0.
int jsonInteger(const cJSON* node);

// The position after the string whose opening quote is at `start`.
std::size_t endOfJsonString(std::string_view text, std::size_t start);

}  // namespace virela

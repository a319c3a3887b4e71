#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"
#include "editor/PageHooks.h"
#include "model/Lanes.h"

// Readers for what the page posts. They refuse nothing: what is missing or malformed reads as empty or 0, and a list
// ends at the first item that does not belong in it.
namespace virela {

// The page's {name, value}. The value is either of the two, or the name alone carries the command.
struct PageMessage {
    std::string name;
    std::string text;
    double number = 0.0;  // NaN where the page's number was not finite, which JSON writes as null
};

PageMessage readPageMessage(std::string_view json);

// Members of an object that a message carries as its text.
std::string textMember(const JsonPtr& object, const char* key);
double numberMember(const JsonPtr& object, const char* key);

struct LaneTies {
    std::array<bool, kMaxLaneSteps> flags{};
    std::size_t count = 0;
};

// None unless it is an array, empty or led by a number.
std::optional<std::vector<float>> readLaneSteps(std::string_view json);
LaneTies readLaneTies(std::string_view json);
std::vector<DegreePick> readDegreePicks(std::string_view json);
std::optional<EmbeddedTuning> readEmbeddedTuning(std::string_view json);  // nothing without an interval

}  // namespace virela

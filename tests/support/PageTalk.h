#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"
#include "base/NumberText.h"

// For tests that play the editor's page.
namespace virela::test {

inline std::string jsonText(std::string_view text) {
    return printJson(JsonPtr(cJSON_CreateString(std::string(text).c_str())).get());
}

inline std::string pageMessage(std::string_view name, std::string_view text) {
    return "{\"name\":" + jsonText(name) + ",\"value\":" + jsonText(text) + '}';
}

inline std::string pageMessage(std::string_view name, double number) {
    return "{\"name\":" + jsonText(name) + ",\"value\":" + formatExact(number) + '}';
}

inline std::string joined(const std::vector<std::string>& scripts) {
    std::string text;
    for (const std::string& script : scripts) text += script;
    return text;
}

inline testing::AssertionResult contains(std::string_view text, std::string_view part) {
    if (text.find(part) != text.npos) return testing::AssertionSuccess() << "found " << part;
    return testing::AssertionFailure() << "no " << part << " in " << text.substr(0, 2000);
}

}  // namespace virela::test

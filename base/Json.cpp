#include "base/Json.h"

#include <cmath>

namespace virela {

bool jsonDepthOk(std::string_view text) {
    constexpr int kMaxDepth = 64;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            inString = !inString;
        } else if (inString) {
            if (c == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

JsonPtr parseJson(std::string_view text) {
    if (!jsonDepthOk(text)) return nullptr;
    return JsonPtr(cJSON_Parse(std::string(text).c_str()));  // the parser leans on a terminator
}

std::string printJson(const cJSON* node) {
    const std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(node), &cJSON_free);
    return text ? text.get() : "";
}

std::optional<double> jsonNumber(const cJSON* node) {
    if (!cJSON_IsNumber(node) || !std::isfinite(node->valuedouble)) return std::nullopt;
    return node->valuedouble;
}

std::optional<bool> jsonBool(const cJSON* node) {
    if (!cJSON_IsBool(node)) return std::nullopt;
    return cJSON_IsTrue(node) != 0;
}

std::optional<std::string_view> jsonString(const cJSON* node) {
    if (!cJSON_IsString(node) || node->valuestring == nullptr) return std::nullopt;
    return node->valuestring;
}

void setJsonMember(cJSON* object, const char* key, cJSON* value) {
    const bool taken = jsonMember(object, key) ? cJSON_ReplaceItemInObject(object, key, value)
                                               : cJSON_AddItemToObject(object, key, value);
    if (!taken) cJSON_Delete(value);
}

}  // namespace virela

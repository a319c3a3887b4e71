#pragma once

#include <cJSON.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace virela {

struct JsonDeleter {
    void operator()(cJSON* node) const { cJSON_Delete(node); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// False when brackets nest more than 64 deep, which keeps the recursive parser off the end of a host's stack.
bool jsonDepthOk(std::string_view text);

// Null when the text nests too deeply or does not start with JSON. Whatever follows the first value is ignored.
JsonPtr parseJson(std::string_view text);

// Without white space; empty for no node.
std::string printJson(const cJSON* node);

// Members are found without regard to letter case. These readers take a null node and give nothing for a wrong type.
inline const cJSON* jsonMember(const cJSON* object, const char* key) { return cJSON_GetObjectItem(object, key); }
inline bool isJsonAbsent(const cJSON* node) { return node == nullptr || cJSON_IsNull(node); }
std::optional<double> jsonNumber(const cJSON* node);  // finite numbers only
std::optional<bool> jsonBool(const cJSON* node);
std::optional<std::string_view> jsonString(const cJSON* node);

// Replaces the member where it stands, or appends it. Takes over `value`.
void setJsonMember(cJSON* object, const char* key, cJSON* value);

// The items of an array or the members of an object, for a range-based loop.
class JsonItems {
public:
    struct Iterator {
        const cJSON* node;

        const cJSON* operator*() const { return node; }
        void operator++() { node = node->next; }
        bool operator==(const Iterator&) const = default;
    };

    explicit JsonItems(const cJSON* parent) : first_(parent ? parent->child : nullptr) {}

    Iterator begin() const { return {first_}; }
    Iterator end() const { return {nullptr}; }

private:
    const cJSON* first_;
};

}  // namespace virela

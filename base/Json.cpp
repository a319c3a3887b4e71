#include "base/Json.h"

#include <cmath>
#include <mutex>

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

namespace {

constexpr std::size_t kEscapedUnitSize = 6;  // \uXXXX

int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The UTF-16 code unit that an escape at `at` stands for, if there is one.
std::optional<unsigned> escapedUnit(std::string_view text, std::size_t at) {
    if (text.size() < at + kEscapedUnitSize || text.compare(at, 2, "\\u") != 0) return std::nullopt;
    unsigned unit = 0;
    for (const char digit : text.substr(at + 2, 4)) {
        const int value = hexDigitValue(digit);
        if (value < 0) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(value);
    }
    return unit;
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The parser refuses a whole text for one half of a surrogate pair without the other, which a page's JSON writer
// produces from any text that holds one. Such a half becomes the replacement character, as a UTF-8 encoder has it.
std::string withPairedSurrogates(std::string_view text) {
    constexpr std::string_view kReplacement = "\\uFFFD";
    std::string mended;
    mended.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = inString ? escapedUnit(text, i) : std::nullopt;
        if (!unit) {
            if (text[i] == '"') inString = !inString;
            mended += text[i];
            if (inString && text[i] == '\\' && i + 1 < text.size()) mended += text[++i];
            continue;
        }
        const auto next = escapedUnit(text, i + kEscapedUnitSize);
        const bool paired = isHighSurrogate(*unit) && next && isLowSurrogate(*next);
        const std::size_t size = paired ? 2 * kEscapedUnitSize : kEscapedUnitSize;
        const bool lone = !paired && (isHighSurrogate(*unit) || isLowSurrogate(*unit));
        mended += lone ? kReplacement : text.substr(i, size);
        i += size - 1;
    }
    return mended;
}

}  // namespace

// The parser notes where a text failed in a variable that all its callers share, and hosts load several instances on
// threads of their own at once.
JsonPtr parseJson(std::string_view text) {
    if (!jsonDepthOk(text)) return nullptr;
    const std::string terminated = withPairedSurrogates(text);  // the parser leans on a terminator
    static std::mutex parsing;
    const std::scoped_lock lock(parsing);
    return JsonPtr(cJSON_Parse(terminated.c_str()));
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

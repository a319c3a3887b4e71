/*
 * Supplies the pieces from which page scripts are put together: texts and numbers as JavaScript
 * source, and calls that are skipped when the page lacks the callback. Arguments are inserted into
 * a call as they are, so callers must encode them first.
 */
#include "editor/ScriptText.h"

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "base/Text.h"
#include "base/Utf8.h"

namespace virela {

std::string percentEncode(std::string_view bytes) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // A negative char would make the shift below index outside the digits. As unsigned, byte
        // 0xE9 gives "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (isDigit(c) || isUpper(c) || isLower(c) || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += c;
        else
            encoded += {'%', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    }
    return encoded;
}

std::string scriptText(std::string_view text) {
    // Invalid UTF-8 must be repaired first, since decodeURIComponent throws on it. An apostrophe
    // becomes %27 and cannot end the literal.
    return "decodeURIComponent('" + percentEncode(toValidUtf8(text)) + "')";
}

std::string scriptNumber(double value, int decimals) { return formatFixed(finiteOr(value, 0.0), decimals); }

std::string scriptNumbers(std::span<const double> values, int decimals, std::string_view separator) {
    std::string list;
    for (const double value : values) {
        if (!list.empty()) list += separator;
        list += scriptNumber(value, decimals);
    }
    return list;
}

std::string callScript(std::string_view callback, std::string_view arguments) {
    std::string script = "if(window.";
    script.append(callback).append(") window.").append(callback).append("(").append(arguments).append(");");
    return script;
}

std::string guardedCallScript(std::string_view callback, std::string_view arguments) {
    // Keeps an exception in the callback from stopping the statements that follow in the same
    // script.
    return "try{" + callScript(callback, arguments) + "}catch(e){}";
}

}  // namespace virela

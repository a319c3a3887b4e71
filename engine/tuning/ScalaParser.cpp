/*
 * Turns Scala text into a scale in two passes: contentLines() cuts it into views of the caller's
 * text, then parseScalaScale() reads a description, a count and the pitches. The unison is
 * implied, so the pitches start at degree 1, and the last one counted becomes the period. A single
 * unreadable pitch refuses the whole text.
 */
#include "engine/tuning/ScalaParser.h"

#include <cmath>
#include <vector>

#include "base/NumberText.h"
#include "base/Text.h"

namespace virela {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kCountCharacters = 31;

// Without comments, trimmed, and without empty lines except for the first, which is the description.
std::vector<std::string_view> contentLines(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
        text.remove_prefix(line.size());
        // A CRLF is one line break; the last line may have none, and then nothing is removed.
        text.remove_prefix(text.starts_with("\r\n") ? 2 : std::min<std::size_t>(text.size(), 1));
        const std::string_view content = trim(line, kBlanks);
        // An empty description has to stay, or the count would be taken for it.
        if (!line.starts_with('!') && (lines.empty() || !content.empty())) lines.push_back(content);
    }
    return lines;
}

// Cents, a fraction or a whole number.
std::optional<double> parsePitch(std::string_view token) {
    if (token.find('.') != token.npos) {
        const std::optional<double> cents = parseNumber(token);
        // 701.955 cents give about 1.5. Text that is no number becomes 0, which the next line
        // refuses.
        const double ratio = cents ? std::exp2(*cents / 1200.0) : 0.0;
        return std::isfinite(ratio) && ratio > 0.0 ? std::optional(ratio) : std::nullopt;
    }
    const std::size_t slash = token.find('/');
    // For 3/2 this relies on parseInteger() stopping at the slash. Failures become 0 and are
    // refused below.
    const std::int64_t numerator = parseInteger(token).value_or(0);
    const std::int64_t denominator = slash == token.npos ? 1 : parseInteger(token.substr(slash + 1)).value_or(0);
    if (numerator < 1 || denominator < 1) return std::nullopt;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace

std::optional<ScaleRecord> parseScalaScale(std::string_view text, std::string_view name) {
    constexpr int kHeaderLines = 2;
    const std::vector<std::string_view> lines = contentLines(text);
    if (lines.size() <= kHeaderLines) return std::nullopt;
    const std::int64_t count = parseInteger(lines[1].substr(0, kCountCharacters)).value_or(0);
    const std::int64_t pitchLines = std::ssize(lines) - kHeaderLines;
    if (count < 1 || count > kMaxScaleDegrees || count > pitchLines) return std::nullopt;

    ScaleRecord scale{.interval = {1.0}, .count = static_cast<int>(count), .mapSize = static_cast<int>(count)};
    scale.name = name.empty() ? lines[0] : name;
    // Lines past the count are parsed too, but only checked.
    for (std::int64_t degree = 1; degree <= pitchLines; ++degree) {
        const std::string_view line = lines[kHeaderLines + degree - 1];
        const std::string_view token = line.substr(0, line.find_first_of(kBlanks));
        const std::optional<double> ratio = parsePitch(token);
        if (!ratio) return std::nullopt;
        // With a count of 12, degrees 1 to 11 fill the intervals and the twelfth is the period.
        if (degree == count) scale.period = *ratio;
        if (degree >= count) continue;
        scale.interval[degree] = *ratio;
        scale.label[degree] = token;
    }
    return scale.period > 1.0 ? std::optional(scale) : std::nullopt;
}

}  // namespace virela

/*
 * Converts grooves, LFO shapes and line patterns to JSON text and back. Each FromJson function
 * passes its own reader to readRecord, which clears the output, runs the reader and clears again
 * after a fault, so a caller gets a whole record or an empty one. Readers fill the record as they
 * go and return the key path of the first fault. Writers and readers must agree on the key names
 * and on the order inside each triple.
 */
#include "library/RecordJson.h"

#include <optional>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "base/Text.h"
#include "library/ItemNames.h"

namespace virela {
namespace {

constexpr std::array<const char*, kLfoCount> kLfoKeys{"lfo1", "lfo2"};
constexpr std::array<const char*, kSideCount> kSideKeys{"A", "B"};
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr int kDefaultRollDensity = 32;
constexpr int kMaxVelocity = 127;

// The key path of the first fault, if there is one.
using Fault = std::optional<std::string>;
using Triple = std::array<double, 3>;

// Nine digits are enough for any float.
std::string tripleToJson(float a, float b, float c) {
    return "[" + formatGeneral(a, 9) + "," + formatGeneral(b, 9) + "," + formatGeneral(c, 9) + "]";
}

template <typename ItemText>
std::string arrayToJson(int count, ItemText itemText) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text.append(i > 0 ? "," : "").append(itemText(i));
    return text + "]";
}

// Callers rely on the upper bound before they write into fixed-size arrays.
bool isArrayOf(const cJSON* node, int fewest, int most) {
    return cJSON_IsArray(node) && cJSON_GetArraySize(node) >= fewest && cJSON_GetArraySize(node) <= most;
}

std::optional<Triple> readTriple(const cJSON* node) {
    if (!isArrayOf(node, 3, 3)) return std::nullopt;
    Triple triple{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> number = jsonNumber(cJSON_GetArrayItem(node, i));
        if (!number) return std::nullopt;
        triple[i] = *number;
    }
    return triple;
}

// The range is tested on the double before the cast, and `out` keeps its value when the test
// fails. Unless told otherwise, it accepts 0 up to the largest value of Int.
template <typename Int>
bool readWhole(const cJSON* node, Int& out, double low = 0, double high = std::numeric_limits<Int>::max()) {
    const std::optional<double> number = jsonNumber(node);
    if (!number || !isWholeNumberIn(*number, low, high)) return false;
    out = saturateCast<Int>(*number);
    return true;
}

Fault readGroove(const cJSON* node, GrooveData& groove) {
    if (!cJSON_IsObject(node)) return "groove";
    const std::optional<std::string_view> name = jsonString(jsonMember(node, "name"));
    if (!name || name->size() > groove.name.kMaxBytes) return "groove.name";
    groove.name = *name;

    const std::optional<double> length = jsonNumber(jsonMember(node, "len"));
    if (!length) return "groove.len";
    groove.lengthBeats = static_cast<float>(*length);

    const cJSON* notes = jsonMember(node, "notes");
    if (!isArrayOf(notes, 1, GrooveData::kMaxNotes)) return "groove.notes";
    for (const cJSON* item : JsonItems(notes)) {
        const std::optional<Triple> note = readTriple(item);
        // A note is stored as [start, velocity, length], so the velocity sits in the middle. Only
        // its range is checked here; whatever else a groove needs is left to isValid below.
        if (!note || !isWholeNumberIn((*note)[1], 1, kMaxVelocity)) return "groove.notes[]";
        const auto [start, velocity, beats] = *note;
        groove.noteStart[groove.noteCount] = static_cast<float>(start);
        groove.noteVelocity[groove.noteCount] = saturateCast<std::uint8_t>(velocity);
        groove.noteLength[groove.noteCount++] = static_cast<float>(beats);
    }
    return groove.isValid() ? Fault() : "groove.table";
}

Fault readShape(const cJSON* node, LfoShape& shape) {
    if (!cJSON_IsObject(node)) return "lfoShape";
    const std::optional<bool> drawn = jsonBool(jsonMember(node, "drawn"));
    if (!drawn) return "lfoShape.drawn";
    shape.drawn = *drawn;

    const std::optional<std::string_view> name = jsonString(jsonMember(node, "name"));
    // Only a name already in its sanitized form passes, which lets lfoShapeToJson write it without
    // escapes.
    if (!name || *name != sanitizeLfoShapeName(*name)) return "lfoShape.name";
    shape.name = *name;

    const cJSON* points = jsonMember(node, "points");
    if (!isArrayOf(points, 2, LfoShape::kMaxPoints)) return "lfoShape.points";
    for (const cJSON* item : JsonItems(points)) {
        const std::optional<Triple> point = readTriple(item);
        if (!point) return "lfoShape.points[]";
        const auto [x, y, curve] = *point;
        // pointCount starts at 0 because readRecord has just cleared the shape.
        shape.points[shape.pointCount++] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(curve)};
    }
    const std::optional<std::string_view> word = shape.validate();
    return word ? "lfoShape." + std::string(*word) : Fault();
}

Fault readShapes(const cJSON* node, LfoShapeSet& shapes) {
    if (!cJSON_IsObject(node)) return "lfoShapes";
    for (int lfo = 0; lfo < kLfoCount; ++lfo) {
        const cJSON* sides = jsonMember(node, kLfoKeys[lfo]);
        const std::string path = std::string("lfoShapes.") + kLfoKeys[lfo];
        // A missing LFO is no fault: both its sides then read as empty shapes.
        if (!isJsonAbsent(sides) && !cJSON_IsObject(sides)) return path;
        for (const int side : {kSideA, kSideB}) {
            std::string error;
            // The inner path follows the outer one, as in "lfoShapes.lfo1.B: lfoShape.points". One
            // bad shape empties the whole set, because readRecord clears it after the fault.
            if (!lfoShapeFromJson(jsonMember(sides, kSideKeys[side]), shapes[lfoShapeIndex(lfo, side)], error))
                return path + "." + kSideKeys[side] + ": " + error;
        }
    }
    return std::nullopt;
}

bool readRoots(std::string_view text, LinePattern& line) {
    // One digit stands for each entry of `root`, and the length must match before transform writes
    // into the array.
    if (text.size() != line.root.size() || text.find_first_not_of("01") != std::string_view::npos) return false;
    std::ranges::transform(text, line.root.begin(), [](char c) { return c == '1'; });
    return true;
}

bool readCells(std::string_view text, LinePattern& line) {
    // Two lower-case hex digits make one cell, so the text is twice as long as the cells are in
    // bytes. The check also guarantees that text[0] and text[1] exist in the loop.
    if (text.size() != 2 * sizeof(line.cells) || text.find_first_not_of(kHexDigits) != std::string_view::npos)
        return false;
    for (auto& row : line.cells) {
        for (int step = 0; step < LinePattern::kSteps; ++step, text.remove_prefix(2)) {
            // The text "a7" gives 10 << 4 | 7 = 167.
            row[step] = static_cast<std::uint8_t>(kHexDigits.find(text[0]) << 4 | kHexDigits.find(text[1]));
            if (!LinePattern::isValidCell(row[step], step)) return false;
        }
    }
    return true;
}

Fault readLine(const cJSON* node, LinePattern& line) {
    if (!cJSON_IsObject(node)) return "line";
    if (!readWhole(jsonMember(node, "seed"), line.seed)) return "line.seed";
    line.rollDensity = kDefaultRollDensity;
    const cJSON* density = jsonMember(node, "rollDensity");
    if (density && !readWhole(density, line.rollDensity, 1, LinePattern::kDensities)) return "line.rollDensity";

    const cJSON* cells = jsonMember(node, "cells");
    // Without cells the line is generated from the seed and the density, which is why those two
    // are read first, and the remaining members are ignored. With cells, nothing is generated and
    // each remaining member is required.
    if (!cells) {
        line = LineGenerator::generate(line.seed, line.rollDensity);
        return std::nullopt;
    }

    if (!readWhole(jsonMember(node, "rootPick"), line.rootPick)) return "line.rootPick";
    const cJSON* pitches = jsonMember(node, "pitch");
    if (!isArrayOf(pitches, LinePattern::kSteps, LinePattern::kSteps)) return "line.pitch";
    for (int step = 0; step < LinePattern::kSteps; ++step)
        if (!readWhole(cJSON_GetArrayItem(pitches, step), line.pitch[step])) return "line.pitch[]";
    // A missing or non-string member becomes empty text, which fails the length check.
    if (!readRoots(jsonString(jsonMember(node, "root")).value_or(""), line)) return "line.root";
    return readCells(jsonString(cells).value_or(""), line) ? Fault() : "line.cells";
}

// Clearing first lets the readers count up from 0 and drops whatever the caller's record held. An
// absent record is a success that leaves `out` empty; `error` is emptied on success too.
template <typename Record>
bool readRecord(const cJSON* node, Record& out, std::string& error, Fault (*read)(const cJSON*, Record&)) {
    out = {};
    const Fault fault = isJsonAbsent(node) ? Fault() : read(node, out);
    if (fault) out = {};
    error = fault.value_or("");
    return !fault;
}

}  // namespace

// The names of valid records hold no character that would need escaping.
std::string grooveToJson(const GrooveData& groove) {
    // readGroove refuses an empty note array, so an empty groove cannot be written as an object
    // and becomes null.
    if (groove.noteCount == 0) return "null";
    const std::string notes = arrayToJson(groove.noteCount, [&](int i) {
        return tripleToJson(groove.noteStart[i], groove.noteVelocity[i], groove.noteLength[i]);
    });
    return R"({"name":")" + std::string(groove.name.view()) + R"(","len":)" + formatGeneral(groove.lengthBeats, 9) +
           R"(,"notes":)" + notes + "}";
}

std::string lfoShapeToJson(const LfoShape& shape) {
    if (shape.pointCount == 0) return "null";
    const std::string points = arrayToJson(shape.pointCount, [&](int i) {
        return tripleToJson(shape.points[i].x, shape.points[i].y, shape.points[i].curve);
    });
    // "drawn" has to stay in front of "name": saving a shape to its own file cuts this text at
    // "name" to leave "drawn" out.
    return std::string(R"({"drawn":)") + (shape.drawn ? "true" : "false") + R"(,"name":")" + shape.name.c_str() +
           R"(","points":)" + points + "}";
}

std::string lfoShapesToJson(const LfoShapeSet& shapes) {
    const auto sides = [&](int lfo) {
        return R"({"A":)" + lfoShapeToJson(shapes[lfoShapeIndex(lfo, kSideA)]) + R"(,"B":)" +
               lfoShapeToJson(shapes[lfoShapeIndex(lfo, kSideB)]) + "}";
    };
    // These keys are written out by hand and must match kLfoKeys and kSideKeys, by which
    // readShapes looks them up.
    return R"({"lfo1":)" + sides(0) + R"(,"lfo2":)" + sides(1) + "}";
}

std::string linePatternToJson(const LinePattern& line) {
    if (!line.exists()) return "null";
    constexpr std::size_t kLongestText = 9391;
    std::string text;
    // Only a reservation: longer text would still be stored, at the cost of a reallocation.
    text.reserve(kLongestText);
    text += R"({"seed":)" + std::to_string(line.seed) + R"(,"rollDensity":)" + std::to_string(line.rollDensity) +
            R"(,"rootPick":)" + std::to_string(line.rootPick) + R"(,"pitch":)" +
            arrayToJson(LinePattern::kSteps, [&](int step) { return std::to_string(line.pitch[step]); });
    text += R"(,"root":")";
    for (const std::uint8_t root : line.root) text += root ? '1' : '0';
    text += R"(","cells":")";
    // Cells go out row by row, high digit first, as readCells expects: 167 becomes "a7". Because
    // they are written each time, reading the text back restores them instead of generating the
    // line anew.
    for (const auto& row : line.cells)
        for (const std::uint8_t cell : row) text += {kHexDigits[cell >> 4], kHexDigits[cell & 0xF]};
    text += R"("})";
    return text;
}

bool grooveFromJson(const cJSON* node, GrooveData& out, std::string& error) {
    return readRecord(node, out, error, readGroove);
}

bool lfoShapeFromJson(const cJSON* node, LfoShape& out, std::string& error) {
    return readRecord(node, out, error, readShape);
}

bool lfoShapesFromJson(const cJSON* node, LfoShapeSet& out, std::string& error) {
    return readRecord(node, out, error, readShapes);
}

bool linePatternFromJson(const cJSON* node, LinePattern& out, std::string& error) {
    return readRecord(node, out, error, readLine);
}

}  // namespace virela

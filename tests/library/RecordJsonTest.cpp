/*
 * Turns JSON text into grooves, LFO shapes and line patterns and back, and checks that faulty text
 * is refused with the name of the faulty part. read covers the good case and expectRefused the bad
 * one; both take the reader function as an argument, and the record type follows from its
 * signature. The faulty texts are mostly made from a valid one by a single replacement, so that
 * the reason can be traced to that change.
 */
#include "library/RecordJson.h"

#include <gtest/gtest.h>

#include "library/ItemNames.h"

namespace virela::test {
namespace {

template <typename Record>
using Reader = bool (*)(const cJSON*, Record&, std::string&);

template <typename Record>
Record read(Reader<Record> reader, const std::string& text) {
    Record record;
    std::string error;
    // The parsed tree is gone when this statement ends, so a reader has to copy what it keeps.
    EXPECT_TRUE(reader(parseJson(text).get(), record, error)) << error;
    return record;
}

template <typename Record>
void expectRefused(Reader<Record> reader, std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [text, expected] : cases) {
        const JsonPtr document = parseJson(text);
        // A text that is not JSON would be refused for the wrong reason, so the table itself is
        // checked first.
        ASSERT_TRUE(document) << text;
        Record record;
        std::string error;
        EXPECT_FALSE(reader(document.get(), record, error)) << expected;
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(record == Record{}) << expected;
    }
}

// Changes the first occurrence only. The text must contain it: otherwise find gives npos and
// replace throws std::out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    return text.replace(text.find(from), from.size(), to);
}

const std::string kGroove = R"({"name":"SWING 2","len":8,"notes":[[0,100,0.25],[0.333333343,1,64]]})";
const std::string kShape =
    R"({"drawn":true,"name":"UP-DOWN 2","points":[[0,0,0],[0.5,1,-0.100000001],[0.5,0,0],[1,0,0]]})";

TEST(RecordJson, TextsComeBackAsTheyWere) {
    const GrooveData groove = read(grooveFromJson, kGroove);
    EXPECT_EQ(groove.noteStart[1], 1.0f / 3);
    EXPECT_EQ(groove.noteVelocity[0], 100);
    EXPECT_EQ(grooveToJson(groove), kGroove);

    const std::string shapes = R"({"lfo1":{"A":null,"B":null},"lfo2":{"A":)" + kShape + R"(,"B":null}})";
    const LfoShapeSet set = read(lfoShapesFromJson, shapes);
    // The slots run lfo1 A, lfo1 B, lfo2 A, lfo2 B, so index 2 is the one filled above.
    EXPECT_EQ(set[2].points[1].curve, -0.1f);
    EXPECT_EQ(lfoShapesToJson(set), shapes);

    EXPECT_EQ(grooveToJson(read(grooveFromJson, "null")), "null");
    EXPECT_EQ(linePatternToJson(read(linePatternFromJson, "null")), "null");
}

TEST(RecordJson, ALineIsReadWholeOrGrownFromItsSeed) {
    // The seed is above the largest signed 32-bit number. The changed pitch shows that the values
    // come from the text and are not grown again from the seed.
    LinePattern edited = LineGenerator::generate(4000000000u, 7);
    edited.pitch[5] = 65535;
    EXPECT_TRUE(read(linePatternFromJson, linePatternToJson(edited)) == edited);
    EXPECT_TRUE(read(linePatternFromJson, R"({"seed":9,"pitch":"ignored"})") == LineGenerator::generate(9, 32));
}

TEST(RecordJson, FaultsAreNamedAndLeaveTheEmptyRecord) {
    expectRefused(grooveFromJson, {{"[]", "groove"},
                                   {replaced(kGroove, "SWING 2", "THIRTEEN LONG"), "groove.name"},
                                   {replaced(kGroove, "SWING", "swing"), "groove.table"},
                                   {replaced(kGroove, ":8", ":\"8\""), "groove.len"},
                                   {replaced(kGroove, ":8", ":6"), "groove.table"},
                                   {R"({"name":"A","len":4,"notes":[]})", "groove.notes"},
                                   {replaced(kGroove, "100", "100.5"), "groove.notes[]"}});
    // Two points on one x are valid, as in kShape at 0.5; the last row adds a third there. 1e300
    // is valid JSON but too large for a float.
    expectRefused(lfoShapeFromJson, {{replaced(kShape, "true", "1"), "lfoShape.drawn"},
                                     {replaced(kShape, "UP", "up"), "lfoShape.name"},
                                     {replaced(kShape, "[1,0,0]", "[1,0]"), "lfoShape.points[]"},
                                     {replaced(kShape, "[1,0,0]", "[0.999,0,0]"), "lfoShape.x ends"},
                                     {replaced(kShape, "[1,0,0]", "[1,1e300,0]"), "lfoShape.number"},
                                     {replaced(kShape, "[1,", "[0.5,1,0],[1,"), "lfoShape.three on one x"}});
    // In the second case lfo1 B is a good shape, yet the fault in lfo2 A leaves the whole set
    // empty. The inner reason is put behind the slot's name.
    expectRefused(lfoShapesFromJson, {{R"({"lfo1":3})", "lfoShapes.lfo1"},
                                      {R"({"lfo1":{"B":)" + kShape + R"(},"lfo2":{"A":{"drawn":true}}})",
                                       "lfoShapes.lfo2.A: lfoShape.name"}});

    LinePattern silentStart = LineGenerator::generate(1, 8);
    // Printed before the cell is changed, so that the rows built from it have just their own
    // fault.
    const std::string line = linePatternToJson(silentStart);
    silentStart.cells[3][0] = 4;
    expectRefused(linePatternFromJson, {{R"({"seed":4294967296})", "line.seed"},
                                        {R"({"seed":1,"rollDensity":0})", "line.rollDensity"},
                                        {replaced(line, "\"pitch\":[", "\"pitch\":[1,"), "line.pitch"},
                                        {replaced(line, "\"root\":\"", "\"root\":\"1"), "line.root"},
                                        {linePatternToJson(silentStart), "line.cells"}});
}

// Unlike groove names, shape names keep the hyphen, and a name with nothing usable in it becomes
// empty rather than a default.
TEST(RecordJson, ShapeNamesAreCleaned) {
    EXPECT_EQ(sanitizeLfoShapeName("  my/../wave-2 "), "MY WAVE-2");
    EXPECT_EQ(sanitizeLfoShapeName("elevenchars and more"), "ELEVENCHARS");
    EXPECT_EQ(sanitizeLfoShapeName("\xC3\xA9?"), "");
}

}  // namespace
}  // namespace virela::test

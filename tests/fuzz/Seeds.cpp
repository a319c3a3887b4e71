/*
 * Builds the starting inputs of the fuzz targets, most of them from a few JSON fragments that
 * several formats share. Some seeds contain others: the state and page seeds pick single entries
 * of the JSON and patch seeds by index, so the order within those lists matters. Page seeds are
 * lines of text, which pageMessagesOf turns into the messages that are posted.
 */
#include "tests/fuzz/Seeds.h"

#include "editor/PageMessage.h"
#include "library/Folders.h"
#include "platform/Paths.h"
#include "tests/engine/WavBytes.h"
#include "tests/support/PageTalk.h"
#include "tests/support/SavedData.h"

namespace virela::test {
namespace {

using namespace std::string_literals;

// Two points share the position 0.25, which makes a jump in the curve.
const std::string kPoints = R"("points":[[0,0,0.5],[0.25,1,-0.5],[0.25,0.5,0],[1,0,0]])";
// Strings at this level are constructed from top to bottom, so kPoints must stay above this one.
// The null entries cover an empty place beside a filled one.
const std::string kShapes = R"({"lfo1":{"A":{"drawn":true,"name":"RAMP",)" + kPoints + R"(},"B":null},"lfo2":null})";
const std::string kScale = R"({"name":"just","period":2,"intervals":[1,1.25,1.5],"labels":["1/1","5/4","3/2"]})";
// The steps, the ties and stepCount agree on three entries. Keep them in line when one changes.
const std::string kLane = R"({"steps":[0.2,0.9,0.5],"ties":[0,1,0],"stepCount":3,"enabled":true,"runMode":0,)"
                          R"("freeRate":20,"syncDiv":3,"triggerKey":-1,"delayDiv":1,"delayMul":2,"mode":"absolute",)"
                          R"("rankEncoded":true,"absDegrees":true,"target":2})";
// The first sequence has all its keys and the second only some, so a reader meets both the given
// and the absent ones.
const std::string kSide = R"({"fold":0.5,"foldType":1,"ratio":0.3,"oscType":0.5,"modFoldStart":0.2,"envModel":1,)"
                          R"("filterLockA":1,"__seq":4,"__seq0_steps":[0.1,1],"__seq0_ties":[1,0],"__seq0_rate":9,)"
                          R"("__seq0_run":0,"__seq0_div":2,"__seq0_delay":1,"__seq0_delaymul":2,)"
                          R"("__seq1_steps":[0.7],"__seq1_ties":[0],"__seq1_target":3})";

std::string numberLine(std::string_view name, double value) { return pageMessage(name, value) + '\n'; }

std::string numberLines(std::initializer_list<const char*> names, double value) {
    std::string lines;
    for (const char* name : names) lines += numberLine(name, value);
    return lines;
}

}  // namespace

// Versions 1 and 3 are a head alone. Versions 4 and 6 add a kit and its pads with 60 parameters,
// and versions 9 and 12 use kParamCount and append the line and groove sections. The parts must
// follow each other in this order, since a blob is read as one run of bytes.
Seeds stateSeeds() {
    const Values values{{kParamLineRun, 1.0}, {kParamModFoldEnd, 0.5}};
    Seeds seeds{blobHead(1, 40, {}), blobHead(3, 120, values, stateJsonSeeds()[1])};
    for (const int version : {4, 6, 9, 12}) {
        const int count = version < 9 ? 60 : kParamCount;
        std::string blob = blobHead(version, count, values, "{}") + kitHead(48, 1) + padBytes(version, count, {});
        seeds.push_back(version < 9 ? blob : blob + lineBytes() + grooveBytes());
    }
    return seeds;
}

// Here lfoShapes is a JSON text inside a string, hence jsonText, while patchSeeds puts the same
// shapes in as a plain object. localTuning is a plain object here too.
Seeds stateJsonSeeds() {
    return {R"({"ratioLocked":true,"selectedDegrees":[[0,0],[2,1]],"localTuning":)" + kScale + R"(,"lfoShapes":)" +
                jsonText(kShapes) + R"(,"samplePath":"none.wav","envFeel":2,"glideMode":"smooth"})",
            R"({"ratioSeq":)" + kLane + R"(,"seqLane1":)" + kLane + R"(,"snapshotADsp":)" + kSide +
                R"(,"snapshotBDsp":{"fold":1},"snapshotB":{"fold":0},"crossfaderPos":0.5,"lfo1":{"enabled":false}})"};
}

Seeds kitSeeds() {
    Seeds seeds;
    // Pads are laid out by the version of a state blob, and a kit's own version is four behind it:
    // kit version 1 has the pads of blob version 5.
    for (const auto& [version, count] : {std::pair{1, 20}, {2, 60}, {3, kParamCount}})
        seeds.push_back("VKIT" + u32(version) + kitHead(48, 1) + padBytes(version + 4, count, {}));
    return seeds;
}

Seeds patchSeeds() {
    // This opens the object and ends in a comma. Each seed below adds its own members and the
    // closing brace, one with filled snapshots and one with null.
    const std::string needed = R"({"gen":3,"lanes":[)" + kLane + ',' + kLane +
                               R"(],"ratioLocked":true,"filterLockA":1,"filterLockB":false,"glideMode":"smooth",)"
                               R"("envFeel":2,"crossfader":0.5,"uiState":{"lfo1":{"enabled":true}},)";
    return {needed + R"("params":{"fold":3,"modFoldEnd":1},"snapshotA":)" + kSide + R"(,"snapshotB":{"fold":1}})",
            needed + R"("params":{"lineRun":1},"snapshotA":null,"snapshotB":null,"motionCables":1,"afxMode":false,)" +
                R"("selectedDegrees":[[0,0],[2,0]],"samplePath":"","line":{"seed":7,"rollDensity":40},)" +
                R"("groove":{"name":"G","len":4,"notes":[[0,100,0.5],[1.5,64,0.25]]},"tuningEmbed":)" + kScale +
                R"(,"lfoShapes":)" + kShapes + '}'};
}

Seeds snapshotSeeds() {
    // Starting with a member lets each parameter after it bring its own comma, so the text stays
    // valid JSON however many parameters there are.
    std::string everything = R"({"__seq":9)";
    for (const ParamSpec& spec : paramSpecs) everything += ',' + jsonText(spec.key) + ":0.6";
    return {kSide, R"({"cutoffA":0.1})", everything + '}'};
}

// The lines are posted in order, and later ones build on earlier ones: a shape is edited, saved as
// A, loaded, renamed to B and then deleted under that name. The space after a name without a text,
// as in "__grooveList ", must stay, because pageMessagesOf turns a line into a message only if it
// finds a space. No seed may have more lines than the limit there, or its end is never posted.
Seeds pageSeeds() {
    return {
        numberLines({"__hold", "fold", "crossfader"}, 1) + numberLines({"__hold", "__undo", "__redo", "__ready"}, 0),
        numberLines({"__ratioLock", "__glideMode", "__envFeel", "__lfo1Enabled", "__filterLockA", "__loadEpoch"}, 1),
        numberLines({"__afxMode", "__afxBaseKey", "__slotNote_1", "__slotGain_1", "__slotPan_1", "__auditionSlot_1",
                     "__ccLearn", "__ccLearnCancel", "__hostKeyDown"},
                    50) +
            "__saveKit a\n__loadKit a\n__loadSample a.wav\n__chooseSample ",
        numberLines({"__seqEnabled_0", "__seqEnabled_1", "__seqRatioMode", "__seqAbsDegrees", "__seqTarget_1",
                     "__seqDelay_0", "__seqDelayMul_0", "__seqFreeRate_1", "__seqSyncDiv_0", "__seqTriggerKey_2"},
                    2) +
            numberLine("__seqRunMode_1", 0) + "__seqSteps_0 [0.1,0.9]\n__seqTies_1 [1,0]",
        numberLines({"__lineStart", "__lineRoll", "__lineStep"}, 1) + "__grooveList \n__grooveSelect A\n" +
            R"(__grooveImport {"name":"a.mid","bytes":"TVRoZAAAAAYAAAABAGBNVHJrAAAADACQPGQwgDwAAP8vAA=="})",
        "__tuningEmbed " + kScale + "\n__ratioSelection [[0,0],[2,1]]\n__listTunings \n" +
            "__loadTuning {\"name\":\"a\"}\n__clearTuning ",
        "__snapshotA " + kSide + "\n__snapshotMerge_A {\"fold\":1}\n__snapshotClear_B \n" + numberLine("__undo", 0),
        "__applyPatch " + patchSeeds()[1] + "\n__uiState " + stateJsonSeeds()[0] + '\n' + numberLine("__undo", 0),
        R"(__lfoShapeEdit {"lfo":1,"drawn":true,"name":"",)" + kPoints + R"(}
__lfoShapeSave {"lfo":1,"name":"A","overwrite":true}
__lfoShapeLoad {"lfo":2,"name":"A"}
__lfoShapeRename {"from":"A","to":"B"}
__lfoShapeDelete {"name":"B"})",
        R"(__savePreset {"path":"User/a.tavro","content":"{}","ifAbsent":0}
__readPreset User/a.tavro
__deletePreset User/a.tavro
__exportTavro {"filename":"a","content":"{}"})",
    };
}

// The first scale has comments, ratios, a whole number and text after a pitch. The second has
// Windows line ends, an empty description and pitches in cents, which the decimal point marks.
Seeds scalaSeeds() { return {"! just.scl\nJust\n 3\n5/4\n3/2 fifth\n2\n", "\r\n2\r\n!\r\n350.5\r\n1901.955\r\n"}; }

Seeds wavSeeds() {
    // Six floats are 24 bytes, which is a whole number of frames in each file below: four of
    // stereo 24-bit, six of mono 32-bit and three of stereo 32-bit.
    const std::string floats = f32(0.5f) + f32(-1.0f) + f32(0.25f) + f32(1.0f) + f32(0.0f) + f32(-0.5f);
    // The leading 22 counts the bytes that follow it: 2 + 4 + 2 + 14. The s suffix keeps the zero
    // bytes, at the first of which a plain literal would end.
    const std::string extension = u16(22) + u16(32) + u32(3) + u16(3) + "\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s;
    // The LIST chunk stands before the format and has an odd length, so a reader must skip both an
    // unknown chunk and its padding.
    return {sawWavFile(200), wav(chunk("LIST", "odd") + wavFormat(1, 2, 24) + chunk("data", floats)),
            wav(wavFormat(3, 1, 32) + chunk("data", floats)),
            wav(wavFormat(0xFFFE, 2, 32, extension) + chunk("data", floats))};
}

Seeds midiFileSeeds() {
    // The length in a track's header, 0x13 here and 0x14 below, counts the bytes after it. An
    // event that is added or removed must change it too.
    const std::string notes = "MTrk\0\0\0\x13\0\x90\x3C\x64\x30\x3C\0\x81\0\x3E\x40\x10\x80\x3E\0\x20\xFF\x2F\0"s;
    const std::string others = "MTrk\0\0\0\x14\0\xFF\x58\x04\x03\x02\x18\x08\0\xF0\x02\x01\xF7\0\xC0\x05\0\xFF\x2F\0"s;
    return {"MThd\0\0\0\x06\0\0\0\x01\0\x60"s + notes, "MThd\0\0\0\x06\0\x01\0\x02\x01\xE0"s + others + notes};
}

// The long runs follow from the message forms: 384 is three bytes for each of 128 keys, while 24
// and 12 are two bytes and one byte for each of the 12 notes in an octave.
Seeds midiTuningSeeds() {
    const std::string name(16, 'n');
    return {"\xF0\x7F\x7F\x08\x02\0\x02\x32\x3D\x40\0\x3C\0\0\0\xF7"s,
            "\xF0\x7E\0\x08\x01\0"s + name + std::string(384, '\x30') + "\0\xF7"s,
            "\xF0\x7E\0\x08\x06\0\0"s + name + std::string(24, '\x50') + "\0\xF7"s,
            "\xF0\x7E\0\x08\x08\x03\x7F\x7F"s + std::string(12, '\x20') + "\xF7"};
}

Seeds shapeSeeds() { return {R"({"format":"virela-lfo-shape","version":1,"name":"RAMP",)" + kPoints + '}'}; }

std::vector<std::string> pageMessagesOf(std::string_view lines) {
    // Bounds the time that one input can take, however many lines the fuzzer makes.
    constexpr std::size_t kMaxMessages = 24;
    std::vector<std::string> messages;
    while (messages.size() < kMaxMessages && !lines.empty()) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        // The last line may have no line end, and then there is one character less to remove. An
        // empty line still yields a message, an empty one.
        lines.remove_prefix(std::min(line.size() + 1, lines.size()));
        const std::size_t space = line.find(' ');
        // The reference holds until the next turn, as nothing else is added before then. The line
        // still views the caller's text, so the message can be overwritten from it.
        std::string& message = messages.emplace_back(line);
        // "__grooveSelect A" becomes a message with that name and the text A. A line that begins
        // with a brace is a message already. The kit check below reads the finished message, so it
        // catches both forms.
        if (!line.starts_with('{') && space != line.npos)
            message = pageMessage(line.substr(0, space), line.substr(space + 1));
        // A kit goes wherever the user says, and a fuzzer must not have that choice.
        if (const std::string name = readPageMessage(message).name; name == "__saveKit" || name == "__loadKit")
            message = pageMessage(name, platform::joinPath(presetBaseFolder(), "saved.kit"));
    }
    return messages;
}

}  // namespace virela::test

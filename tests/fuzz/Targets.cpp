/*
 * Defines what each fuzz target does with an input. Apart from the state and page targets, a run
 * function first gives the input to the reader of its format and returns false if that refuses. It
 * then brings the same input into a new Victim by the way a user or host would, through a page
 * message, a file or a MIDI event, and calls play. What must hold afterwards is checked with
 * require, whose exception leaves the run function and so reaches libFuzzer or the seed test.
 */
#include "tests/fuzz/Targets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/Utf8.h"
#include "engine/sample/WavReader.h"
#include "engine/tuning/MtsClient.h"
#include "engine/tuning/ScalaParser.h"
#include "library/Folders.h"
#include "library/GrooveMidi.h"
#include "library/LfoShapeFiles.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "plugin/state/BinarySections.h"
#include "plugin/state/PatchDocument.h"
#include "plugin/state/SnapshotJson.h"
#include "tests/fuzz/Seeds.h"
#include "tests/support/PageTalk.h"
#include "tests/support/SavedData.h"
#include "tools/pagehost/HeadlessInstance.h"

namespace virela::test {
namespace {

using namespace hosting;

void require(bool condition, const char* fault) {
    if (!condition) throw std::runtime_error(fault);
}

// Inputs reuse the same few names, and writeNewFile does not replace a file, so the one from the
// input before must go first.
std::string writeFile(const std::string& folder, std::string_view name, std::string_view bytes) {
    const std::string path = platform::joinPath(folder, name);
    platform::createFolders(folder);
    platform::removeEntry(path);
    require(!platform::writeNewFile(path, bytes), "The input cannot be written to a file.");
    return path;
}

class Victim : public HeadlessInstance {
public:
    // At a low rate a few blocks reach further into the envelopes and patterns, and as far as the page's feed.
    Victim() : HeadlessInstance(8000.0) { say("__ready", 0); }

    // Goes through the page's message path, so the input passes the same handling as in the
    // editor.
    template <typename Value>
    void say(std::string_view name, const Value& value) {
        post(pageMessage(name, value));
    }
    // The page sends normalized values, so a plain one is converted first.
    void set(ParamId id, double plain) { say(paramSpecs[id].key, paramToNormalized(id, plain)); }

    // Renders 448 frames in all, 56 ms at 8000 Hz. Keys 127 and 0 are never released, so the state
    // is saved and loaded while notes sound, and the last 64 frames show what the loading did to
    // them.
    bool play() {
        setTransport(0.0, 300.0, true);
        for (const int key : {50, 127}) send(noteOnEvent(key, 0.9));
        listen(256);
        send(noteOffEvent(50));
        send(noteOnEvent(0, 0.5));
        listen(128);
        require(plugin().loadState(plugin().saveState()), "The state that was just saved is refused.");
        listen(64);
        // toValidUtf8 leaves valid text unchanged, so any difference means that a script had
        // broken bytes.
        for (const std::string& script : screen().takeScripts())
            require(script == toValidUtf8(script), "A script for the page is not UTF-8.");
        require(plugin().services().takeLog().empty(), "The plug-in complained to the host.");
        return true;
    }

private:
    void listen(std::uint32_t frames) {
        // A comparison with NaN is false, so this form catches NaN as well. Asking instead whether
        // any sample is above 1 would let it through.
        require(std::ranges::all_of(render(frames), [](float sample) { return std::abs(sample) <= 1.0f; }),
                "The output is beyond full scale or not a number.");
    }
};

bool runState(std::string_view blob) {
    Victim victim;
    return victim.plugin().loadState(blob) && victim.play();
}

// Inside a blob, a text that changes its length would rarely get past the count before it.
bool runStateJson(std::string_view json) {
    return parseJson(json) && runState(blobHead(kBlobVersionNewest, kParamCount, {}, std::string(json)));
}

bool runKit(std::string_view bytes) {
    // The trial kit lives on the heap, which spares the stack a large object, and is gone before
    // the instance is made.
    if (!loadKitFile(*std::make_unique<Kit>(), bytes)) return false;
    Victim victim;
    victim.say("__loadKit", writeFile(presetBaseFolder(), "input.kit", bytes));
    victim.say("__auditionSlot_0", 1);
    return victim.play();
}

bool runPatch(std::string_view json) {
    std::string error;
    if (!parsePatchDocument(json, *std::make_unique<PatchDocument>(), error)) return false;
    Victim victim;
    victim.say("__applyPatch", json);
    return victim.play();
}

// The same text goes in once as a whole snapshot and once merged into the other side. The length
// picks the crossfader, 1.0 for odd and 0.6 for even, so that an input always repeats the same
// run.
bool runSnapshot(std::string_view json) {
    if (!snapshotFromJsonText(json)) return false;
    Victim victim;
    victim.say("__snapshotB", json);
    victim.say("__snapshotMerge_A", json);
    victim.set(kParamCrossfader, json.size() % 2 ? 1.0 : 0.6);
    return victim.play();
}

// There is no refusal here: any text is a list of messages, so this returns true or throws.
bool runPage(std::string_view lines) {
    Victim victim;
    for (const std::string& message : pageMessagesOf(lines)) victim.post(message);
    return victim.play();
}

bool runScala(std::string_view text) {
    if (!parseScalaScale(text, "input")) return false;
    writeFile(tuningsFolderPath(), "input.scl", text);
    Victim victim;
    victim.say("__loadTuning", R"({"name":"input"})");
    victim.say("__ratioLock", 1);
    victim.say("__ratioSelection", "[[0,0],[1,0],[2,1]]");
    victim.set(kParamFoldType, paramSpecs[kParamFoldType].max);
    return victim.play();
}

bool runWav(std::string_view bytes) {
    if (!parseWav(bytes)) return false;
    Victim victim;
    victim.say("__loadSample", writeFile(presetBaseFolder(), "input.wav", bytes));
    victim.set(kParamOscType, paramSpecs[kParamOscType].max);
    return victim.play();
}

bool runMidiFile(std::string_view bytes) {
    // An empty refusal means that the file was read.
    if (!parseGrooveMidi(bytes).refusal.empty()) return false;
    writeFile(groovesFolder(), "INPUT.mid", bytes);
    Victim victim;
    victim.say("__grooveSelect", "INPUT");
    // Sends 1 or 2 by the length of the file: 40 bytes give 1, and 41 give 2.
    victim.say("__lineStart", 1 + bytes.size() % 2);
    return victim.play();
}

bool runMidiTuning(std::string_view text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // A client of its own tries the message first, because sending it to the instance returns no
    // verdict.
    if (!MtsClient("").parseMidiData(bytes)) return false;
    Victim victim;
    victim.send(sysexEvent(bytes));
    victim.say("__ratioLock", 1);
    return victim.play();
}

bool runShape(std::string_view json) {
    // The loader reads by folder and name, so the file must be there before the check. An empty
    // result from it means success.
    writeFile(lfoShapesFolder(), "INPUT.tavrolfo", json);
    if (LfoShape shape; !loadLfoShape(lfoShapesFolder(), "INPUT", shape).empty()) return false;
    Victim victim;
    victim.say("__lfoShapeLoad", R"({"lfo":1,"name":"INPUT"})");
    victim.set(kParamLfo1Rate, paramSpecs[kParamLfo1Rate].max);
    return victim.play();
}

// The name is also the --target option and the folder of the seeds, so it must be unique and fit
// for a file name. The last field lets the mutator replace numbers in the text.
constexpr FuzzTarget kTargets[] = {
    {"state", runState, stateSeeds, false},
    {"state-json", runStateJson, stateJsonSeeds, true},
    {"kit", runKit, kitSeeds, false},
    {"patch", runPatch, patchSeeds, true},
    {"snapshot", runSnapshot, snapshotSeeds, true},
    {"page", runPage, pageSeeds, true},
    {"scala", runScala, scalaSeeds, true},
    {"wav", runWav, wavSeeds, false},
    {"midi-file", runMidiFile, midiFileSeeds, false},
    {"midi-tuning", runMidiTuning, midiTuningSeeds, false},
    {"shape", runShape, shapeSeeds, true},
};

}  // namespace

// The span views a table that lasts as long as the program, so callers may keep pointers into it.
std::span<const FuzzTarget> fuzzTargets() { return kTargets; }

}  // namespace virela::test

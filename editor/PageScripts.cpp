/*
 * Builds the JavaScript that hands the plug-in's state and answers to callbacks on the page's
 * window object. Values become source text on the way: numbers through the number formatters, and
 * texts either percent-encoded or as quoted literals. Each script tests that its callback exists
 * before calling it, so a page without that callback ignores it. The functions keep no state and
 * run nothing themselves; they return the script for the caller to run.
 */
#include "editor/PageScripts.h"

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"
#include "base/Text.h"
#include "base/Utf8.h"
#include "editor/ScriptText.h"
#include "model/Limits.h"
#include "model/Parameters.h"

namespace virela {
namespace {

constexpr int kTuningDecimals = 12;

// A string literal without the control characters, which neither a path nor a message needs to show.
std::string literal(std::string_view text, char quote) {
    // The delimiter and the backslash are escaped below, as either would change how the literal is
    // read. Without that, the \n in a path such as C:\new would become a line break.
    std::string result(1, quote);
    for (const char c : toValidUtf8(text)) {
        if (static_cast<unsigned char>(c) < 0x20) continue;
        if (c == quote || c == '\\') result += '\\';
        result += c;
    }
    return result + quote;
}

std::string sideLiteral(int side) { return side == kSideA ? "'A'" : "'B'"; }

// Runs `call` with the document in the variable u.
std::string withDocument(std::string_view json, const std::string& call) {
    // The decoding has a try of its own, so if it throws, u stays null and the call still runs.
    // The function around it keeps u out of the page's global scope.
    const std::string decode = json.empty() ? "" : "try{u=" + scriptText(json) + "}catch(e){}";
    return "(function(){var u=null;" + decode + call + "})();";
}

// The page shows a degree as a ratio or in cents, and nothing else of its label.
std::string labelList(const ScaleRecord& scale, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += i > 0 ? ",\"" : "\"";
        // Only digits, dots and slashes get through, so "3/2 fifth" becomes "3/2" and the result
        // needs no escaping. A label with none of these still yields an empty string, which keeps
        // the labels in step with the intervals.
        for (const char c : scale.label[i].view())
            if (isDigit(c) || c == '.' || c == '/') list += c;
        list += '"';
    }
    return list;
}

}  // namespace

std::string paramScript(int index, double normalized, ParamOrigin origin) {
    // NaN and infinity have no numeric literal in JavaScript, so there is no script rather than a
    // broken one.
    if (!std::isfinite(normalized)) return {};
    return ' ' + callScript(origin == ParamOrigin::Engine ? "virelaSetParamFromDsp" : "virelaSetParam",
                            literal(paramKeys[index], '\'') + ", " + formatExact(normalized));
}

std::string snapshotParamScript(int side, int index, double plain) {
    if (!std::isfinite(plain)) return {};
    return "if(window.virelaSetSnapshotParam)window.virelaSetSnapshotParam(" + sideLiteral(side) + ',' +
           literal(paramKeys[index], '\'') + ',' + formatExact(plain) + ");";
}

std::string uiStateScript(std::string_view json) {
    return json.empty() ? callScript("virelaSetUIState", "null")
                        : withDocument(json, callScript("virelaSetUIState", "u"));
}

std::string snapshotSideScript(int side, std::string_view json) {
    return withDocument(json,
                        "if(window.virelaSetSnapshotSide)window.virelaSetSnapshotSide(" + sideLiteral(side) + ",u);");
}

std::string snapshotTakenScript(int side) { return callScript("virelaSnapshotTaken", sideLiteral(side)); }

std::string snapshotSeqScript(std::uint64_t generationA, std::uint64_t generationB) {
    return callScript("virelaSetSnapshotSeq", std::to_string(generationA) + ',' + std::to_string(generationB));
}

std::string historyStepDoneScript() { return callScript("virelaHistoryStepDone", ""); }

std::string undoStateScript(bool canUndo, bool canRedo) {
    // Unlike the other scripts this is a bare expression without a closing semicolon, so a
    // statement joined after it needs a separator.
    return "window.virelaSetUndoState&&window.virelaSetUndoState(" + scriptBool(canUndo) + ',' + scriptBool(canRedo) +
           ')';
}

std::string mtsStatusScript(bool connected) { return callScript("virelaSetMTSStatus", scriptBool(connected)); }

std::string tuningScript(const TuningInfo& tuning, TuningLabels labels) {
    // The page is told null when there is no valid tuning, instead of being left with the one it
    // had.
    if (!tuning.valid()) return guardedCallScript("virelaSetTuningData", "null");

    const ScaleRecord& scale = tuning.scale;
    // The clamp bounds both the span taken from the intervals and the loop over the labels,
    // whatever count the record holds.
    const int count = std::clamp(scale.count, 0, kMaxScaleDegrees);
    const std::string name(scale.name.view());
    std::string object = "{intervals:[" + scriptNumbers(std::span(scale.interval).first(count), kTuningDecimals, ",");
    // This closes the interval list and opens the label list, and the period line closes whichever
    // list is open. With labels the text runs {intervals:[...],labels:["3/2"],period:..., and
    // without them the labels member is absent rather than empty.
    if (labels == TuningLabels::With) object += "],labels:[" + labelList(scale, count);
    object += "],period:" + scriptNumber(scale.period, kTuningDecimals);
    object += ",scaleSize:" + std::to_string(scale.mapSize);
    object += ",name:" + scriptText(name);
    // A tuning from the master has the fixed source 'mts'. Any other is "file:" and its name,
    // encoded because a name may contain quotes.
    object += ",source:" + (tuning.source == TuningSource::Master ? "'mts'" : scriptText("file:" + name));
    return guardedCallScript("virelaSetTuningData", object + '}');
}

std::string degreesScript(const SelectedRatios& degrees) {
    if (degrees.count < 1) return guardedCallScript("virelaSetGardenDegrees", "null");

    std::string object = "{degrees:[";
    // The count is capped here because it indexes both the ratio and the cents arrays.
    for (int i = 0; i < std::min(degrees.count, kMaxLockRatios); ++i) {
        if (i > 0) object += ',';
        object += "{ratio:" + scriptNumber(degrees.ratio[i], kTuningDecimals);
        object += ",cents:" + scriptNumber(degrees.cents[i], kTuningDecimals) + '}';
    }
    object += "],period:" + scriptNumber(degrees.period, kTuningDecimals);
    return guardedCallScript("virelaSetGardenDegrees", object + '}');
}

std::string sampleStateScript(std::string_view path, std::string_view status) {
    return guardedCallScript("virelaSetSampleState",
                             "{\"path\":" + literal(path, '"') + ",\"status\":" + literal(status, '"') + '}');
}

std::string seedStatusScript(std::string_view errors) {
    // The first argument is the success flag, true only when there are no errors to show.
    return callScript("virelaSeedStatus", scriptBool(errors.empty()) + ", " + scriptText(errors));
}

std::string applyPatchDoneScript(std::uint64_t generation, bool ok, std::string_view message) {
    return callScript("virelaApplyPatchDone",
                      std::to_string(generation) + ',' + scriptBool(ok) + ',' + literal(message, '\''));
}

std::string tuningLoadResultScript(std::string_view name, std::string_view reason) {
    return "if(window.virelaTuningLoadResult)window.virelaTuningLoadResult(" + scriptBool(reason.empty()) + ',' +
           scriptText(name) + ',' + literal(reason, '\'') + ");";
}

std::string libraryResultScript(std::string_view callback, std::string_view name, std::string_view reason) {
    return guardedCallScript(callback, "{\"ok\":" + scriptBool(reason.empty()) + ",\"name\":" + literal(name, '"') +
                                           ",\"reason\":" + literal(reason, '"') + '}');
}

std::string scriptList(std::span<const std::string> texts) {
    std::string list;
    for (const std::string& text : texts) {
        // Testing the list for emptiness is enough, since even an empty text adds its two quotes:
        // two empty texts give ["",""].
        if (!list.empty()) list += ',';
        list += literal(text, '"');
    }
    return '[' + list + ']';
}

}  // namespace virela

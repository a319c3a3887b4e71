/*
 * Matches the name of a page message against two constant tables and runs the handler found there.
 * Handlers receive the message, the view and the hooks bundled in one short-lived object, decode
 * the text where needed, and then act on the view, call the library or call a hook. A name that
 * matches neither table goes with its number to the general parameter hook. Nothing is kept
 * between messages.
 */
#include "editor/Router.h"

#include "base/Saturate.h"
#include "editor/PageScripts.h"
#include "editor/PresetCommands.h"
#include "editor/ScriptText.h"
#include "library/Folders.h"
#include "library/TuningFiles.h"
#include "model/Limits.h"

namespace virela {
namespace {

// Holds references into the message and the caller's objects, so it is good only while the
// dispatch runs. A handler that answers later must not capture it.
struct Call {
    const std::string& name;
    const std::string& text;
    double number;
    platform::WebView& view;
    const PageHooks& hooks;
};

void postHostKey(const Call& call, bool down) {
    constexpr double kLastVirtualKey = 254;
    // The range is checked on the double before the cast, and NaN fails both comparisons, so only
    // 1 to 254 reaches the view.
    if (call.number >= 1 && call.number <= kLastVirtualKey)
        call.view.postKeyToParent(saturateCast<int>(call.number), down);
}

void passDocument(const Call& call, const std::function<void(std::string_view)>& hook) {
    // An empty document stops here. The snapshot routes do not come this way and hand even an
    // empty text to their hooks.
    if (!call.text.empty()) callHook(hook, call.text);
}

void chooseSample(const Call& call) {
    call.view.chooseFile({.typeName = "WAV audio (*.wav)", .extension = "wav"},
                         [&hook = call.hooks.onSamplePath](const std::string& path) { callHook(hook, path); });
}

void sendTuningList(const Call& call) {
    call.view.runScript(callScript("virelaTuningFileList", scriptList(listTunings())), {});
}

void loadTuning(const Call& call) {
    // Without a result from the library the hook is not called at all.
    if (const auto file = readTuningFile(textMember(parseJson(call.text), "name")))
        callHook(call.hooks.onLoadTuningFile, file->name, file->bytes);
}

void embedTuning(const Call& call) {
    if (const auto tuning = readEmbeddedTuning(call.text)) callHook(call.hooks.onTuningEmbed, *tuning);
}

// Reads the lane from the last character, so "__seqSteps_1" gives '1' - '0' = 1. It takes a single
// digit and needs a name that is not empty, which the dispatcher ensures.
int laneOf(const Call& call) { return call.name.back() - '0'; }

void setTies(const Call& call) {
    const LaneTies ties = readLaneTies(call.text);
    // The span covers only the ties that were read and points into a local, so the hook must copy
    // what it wants to keep.
    callHook(call.hooks.onSeqTies, laneOf(call), std::span(ties.flags).first(ties.count));
}

void setSteps(const Call& call) {
    // A malformed list leaves the hook uncalled, while an empty array calls it with no steps.
    if (const auto steps = readLaneSteps(call.text)) callHook(call.hooks.onSeqSteps, laneOf(call), *steps);
}

// A plain function pointer suffices because the lambdas in the tables capture nothing, and it lets
// the tables be constexpr.
struct Route {
    std::string_view name;
    void (*handle)(const Call&);
};

// clang-format off
constexpr Route kExactRoutes[] = {
    {"__hostKeyDown",       [](const Call& c) { postHostKey(c, true); }},
    {"__hostKeyUp",         [](const Call& c) { postHostKey(c, false); }},
    {"__uiState",           [](const Call& c) { passDocument(c, c.hooks.onUiState); }},
    {"__applyPatch",        [](const Call& c) { passDocument(c, c.hooks.onApplyPatch); }},
    {"__snapshotA",         [](const Call& c) { callHook(c.hooks.onSnapshot, kSideA, c.text); }},
    {"__snapshotB",         [](const Call& c) { callHook(c.hooks.onSnapshot, kSideB, c.text); }},
    {"__snapshotMerge_A",   [](const Call& c) { callHook(c.hooks.onSnapshotMerge, kSideA, c.text); }},
    {"__snapshotMerge_B",   [](const Call& c) { callHook(c.hooks.onSnapshotMerge, kSideB, c.text); }},
    {"__snapshotClear_A",   [](const Call& c) { callHook(c.hooks.onSnapshotClear, kSideA); }},
    {"__snapshotClear_B",   [](const Call& c) { callHook(c.hooks.onSnapshotClear, kSideB); }},
    {"__saveKit",           [](const Call& c) { callHook(c.hooks.onKitFile, KitFileAction::Save, c.text); }},
    {"__loadKit",           [](const Call& c) { callHook(c.hooks.onKitFile, KitFileAction::Load, c.text); }},
    {"__listPresets",       [](const Call& c) { onListPresets(c.view); }},
    {"__readPreset",        [](const Call& c) { onReadPreset(c.view, c.text); }},
    {"__loadPreset",        [](const Call& c) { onReadPreset(c.view, c.text); }},
    {"__savePreset",        [](const Call& c) { onSavePreset(c.view, c.text); }},
    {"__deletePreset",      [](const Call& c) { onDeletePreset(c.view, c.text); }},
    {"__exportTavro",       [](const Call& c) { onExportPreset(c.view, c.text); }},
    {"__importTavro",       [](const Call& c) { onImportPreset(c.view); }},
    {"__openPresetsFolder", [](const Call& c) { c.view.openFolder(presetBaseFolder()); }},
    {"__chooseSample",      chooseSample},
    {"__loadSample",        [](const Call& c) { callHook(c.hooks.onSamplePath, c.text); }},
    {"__listTunings",       sendTuningList},
    {"__loadTuning",        loadTuning},
    {"__clearTuning",       [](const Call& c) { callHook(c.hooks.onClearTuning); }},
    {"__tuningEmbed",       embedTuning},
    {"__ratioSelection",    [](const Call& c) { callHook(c.hooks.onRatioSelection, readDegreePicks(c.text)); }},
    {"__seqTies_0",         setTies},
    {"__seqTies_1",         setTies},
};

// These match by the start of the name. The groove and LFO hooks get the whole name, as its ending
// may tell one command from another.
constexpr Route kPrefixRoutes[] = {
    {"__seqSteps_", setSteps},
    {"__groove",    [](const Call& c) { callHook(c.hooks.onGrooveCommand, c.name, c.text); }},
    {"__lfoShape",  [](const Call& c) { callHook(c.hooks.onLfoShapeCommand, c.name, c.text); }},
};
// clang-format on

}  // namespace

void dispatchPageMessage(const PageMessage& message, platform::WebView& view, const PageHooks& hooks) {
    if (message.name.empty()) return;
    const Call call{message.name, message.text, message.number, view, hooks};
    // Exact names are tried before prefixes, and the first match ends the dispatch, so a new exact
    // route takes precedence over a prefix that also fits it.
    for (const Route& route : kExactRoutes)
        if (message.name == route.name) return route.handle(call);
    for (const Route& route : kPrefixRoutes)
        if (message.name.starts_with(route.name)) return route.handle(call);
    // An unknown or misspelled command also ends up here, so the hook has to cope with names it
    // does not know and with a NaN value.
    callHook(hooks.onParamOrCommand, message.name, message.number);
}

}  // namespace virela

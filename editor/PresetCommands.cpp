/*
 * Carries out the preset browser's commands by passing file work to the library and running a
 * script with the outcome in the page. Save, delete and export share one result callback, while
 * list, read and import each have their own. Export and import finish in a callback from the file
 * dialog, after the command itself may have returned.
 */
#include "editor/PresetCommands.h"

#include "editor/PageMessage.h"
#include "editor/PageScripts.h"
#include "editor/ScriptText.h"
#include "library/Folders.h"
#include "library/PresetFiles.h"
#include "library/PresetList.h"

namespace virela {
namespace {

using platform::FileDialog;

FileDialog presetDialog(FileDialog::Mode mode, std::string proposedName = {}) {
    return {mode, "Virela preset (*.tavro)", std::string(kPresetExtension), true, std::move(proposedName)};
}

// An empty error means success, and the page gets that flag first, then the path and the error
// text.
void pushPresetSaveResult(platform::WebView& view, const SaveResult& result) {
    const std::string arguments =
        scriptBool(result.error.empty()) + ", " + scriptText(result.path) + ", " + scriptText(result.error);
    view.runScript(callScript("virelaPresetSaveResult", arguments), {});
}

}  // namespace

void onListPresets(platform::WebView& view) {
    const PresetList list = listPresets(presetBaseFolder());
    std::string script = callScript("virelaPresetList", presetListJson(list.entries));
    // Appended to the same script, so the page has the list before it hears of the errors.
    if (!list.errors.empty()) script += seedStatusScript(list.errors);
    view.runScript(script, {});
}

void onReadPreset(platform::WebView& view, const std::string& path) {
    const auto text = readPreset(presetBaseFolder(), path);
    // A preset that cannot be read is answered with null, which the page can tell from an empty
    // text.
    view.runScript(callScript("virelaPresetContent", (text ? scriptText(*text) : "null") + ',' + scriptText(path)), {});
}

void onSavePreset(platform::WebView& view, std::string_view json) {
    const JsonPtr request = parseJson(json);
    const std::string path = textMember(request, "path");
    const std::string content = textMember(request, "content");
    if (path.empty() || content.empty()) return;
    // The flag must be sent as a number such as 1, since a JSON true is not a number and reads as
    // 0.
    pushPresetSaveResult(view, savePreset(presetBaseFolder(), path, content, numberMember(request, "ifAbsent") > 0.5));
}

void onDeletePreset(platform::WebView& view, const std::string& path) {
    if (!path.empty()) pushPresetSaveResult(view, deletePreset(presetBaseFolder(), path));
}

void onExportPreset(platform::WebView& view, std::string_view json) {
    const JsonPtr request = parseJson(json);
    const std::string name = textMember(request, "filename");
    const std::string content = textMember(request, "content");
    if (content.empty()) return;
    view.chooseFile(
        presetDialog(FileDialog::Mode::Save, name.empty() ? "preset.tavro" : name),
        [&view, content](const std::string& path) { pushPresetSaveResult(view, exportPreset(path, content)); });
}

void onImportPreset(platform::WebView& view) {
    view.chooseFile(presetDialog(FileDialog::Mode::Open), [&view](const std::string& path) {
        const auto imported = importPreset(path);
        if (!imported) return;
        // A refusal is sent as null and its reason, a success as the text alone.
        const bool refused = !imported->refusal.empty();
        const std::string arguments = refused ? "null," + scriptText(imported->refusal) : scriptText(imported->text);
        view.runScript(callScript("virelaImportTavro", arguments), {});
    });
}

}  // namespace virela

/*
 * Answers the page's groove messages from the grooves folder. Selecting and importing both end in
 * a `GrooveResult`, whose empty refusal means success; only then does `installGroove` change the
 * engine, and the result script goes out last either way.
 */
#include "plugin/commands/GrooveCommands.h"

#include "editor/PageScripts.h"
#include "editor/ScriptText.h"
#include "library/Folders.h"
#include "library/GrooveFiles.h"
#include "plugin/PluginCore.h"

namespace virela {
namespace {

void sendGrooveResult(PagePushes& pushes, std::string_view name, std::string_view refusal) {
    pushes.runScript(libraryResultScript("virelaGrooveResult", name, refusal));
}

void pushGrooveList(PagePushes& pushes) {
    pushes.runScript(guardedCallScript("virelaSetGrooveList", scriptList(listGrooves(groovesFolder()))));
}

// The undo entry is noted before the engine changes. The hook for groove messages does not watch
// for changes, so this must mark the state dirty itself.
void installGroove(PluginCore& core, PagePushes& pushes, const GrooveData& groove) {
    core.undo.noteUndoableChange(UndoHistory::Change::Other);
    core.engine.patterns().setGroove(groove);
    pushes.pushLinePatternAndGroove();
    core.undo.markDirty();
}

// The empty name selects no groove.
void select(PluginCore& core, PagePushes& pushes, std::string_view name) {
    // An empty name reads no file: the default result has no refusal, so its default groove is
    // installed.
    const GrooveResult result = name.empty() ? GrooveResult() : readGroove(groovesFolder(), name);
    if (result.refusal.empty()) installGroove(core, pushes, result.groove);
    sendGrooveResult(pushes, name.empty() ? "" : sanitizeGrooveName(name), result.refusal);
}

void importAndSelect(PluginCore& core, PagePushes& pushes, std::string_view json) {
    const JsonPtr request = parseJson(json);
    const auto name = jsonString(jsonMember(request.get(), "name"));
    const auto bytes = jsonString(jsonMember(request.get(), "bytes"));
    // Refused before any file is touched. The name itself may be what is lacking, so the reply
    // carries the default one.
    if (!name || !bytes) return sendGrooveResult(pushes, kDefaultGrooveName, "message");

    const GrooveResult result = importGroove(groovesFolder(), *name, *bytes);
    if (result.refusal.empty()) {
        installGroove(core, pushes, result.groove);
        pushGrooveList(pushes);
    }
    sendGrooveResult(pushes, sanitizeGrooveName(*name), result.refusal);
}

}  // namespace

// An unknown name does nothing and gets no reply.
void handleGrooveMessage(PluginCore& core, PagePushes& pushes, std::string_view name, std::string_view value) {
    if (name == "__grooveList") pushGrooveList(pushes);
    if (name == "__grooveSelect") select(core, pushes, value);
    if (name == "__grooveImport") importAndSelect(core, pushes, value);
}

}  // namespace virela

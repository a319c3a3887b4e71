/*
 * Carries out the page's messages on LFO shapes, with one `ShapeCommand` for each message other
 * than the list request. Its constructor parses the request, `run` picks the operation, and a
 * refusal text, empty on success, goes back through `reply`. Each change to the engine's shapes
 * passes through `applyLfoShapeData`, which ties together the undo entry, the dirty mark and the
 * push to the page.
 */
#include "plugin/commands/LfoShapeCommands.h"

#include "base/Saturate.h"
#include "editor/PageMessage.h"
#include "editor/PageScripts.h"
#include "editor/ScriptText.h"
#include "library/Folders.h"
#include "library/ItemNames.h"
#include "library/LfoShapeFiles.h"
#include "library/RecordJson.h"
#include "plugin/PluginCore.h"

namespace virela {
namespace {

void pushLfoShapeList(PagePushes& pushes) {
    pushes.runScript(guardedCallScript("virelaLfoShapeList", scriptList(listLfoShapes(lfoShapesFolder()))));
}

// One command that carries an object.
class ShapeCommand {
public:
    // Members are initialised in the order of their declaration, so `request_` must stay ahead of
    // `name_`, and `core_` ahead of `side_`.
    ShapeCommand(PluginCore& core, PagePushes& pushes, std::string_view json)
        : core_(core), pushes_(pushes), request_(parseJson(json)), name_(textMember(request_, "name")) {}

    void run(std::string_view command) {
        // Text that does not parse gives a null request, which fails this test as well.
        if (!cJSON_IsObject(request_.get())) return reply("", "message");
        if (command == "__lfoShapeRename") return rename();
        if (command == "__lfoShapeDelete") return remove();
        if (command == "__lfoShapeEdit") return withLfo(&ShapeCommand::edit);
        if (command == "__lfoShapeSave") return withLfo(&ShapeCommand::save);
        if (command == "__lfoShapeLoad") return withLfo(&ShapeCommand::load);
        reply(name_, "message");
    }

private:
    void withLfo(void (ShapeCommand::*operation)(int lfo)) {
        const double number = numberMember(request_, "lfo");
        // Checked before the cast. The page counts LFOs from 1 and the engine from 0, so 1 becomes
        // 0, while 0 and 1.5 are refused.
        if (!isWholeNumberIn(number, 1, kLfoCount)) return reply(name_, "lfo");
        (this->*operation)(saturateCast<int>(number) - 1);
    }

    // Success needs no reply: the page draws the shapes that it is sent.
    void edit(int lfo) {
        // Filled apart from the engine, so a shape that is refused halfway leaves the current one
        // untouched.
        LfoShape shape;
        if (std::string error; !lfoShapeFromJson(request_.get(), shape, error)) return reply(name_, error);
        applyLfoShapeData(lfo, shape);
    }

    void save(int lfo) {
        // Saves the shape that the engine holds, not one from the request.
        LfoShape shape = core_.engine.lfoShapes().getLfoShape(lfo, side_);
        // Only a JSON `true` allows overwriting; a missing member or the number 1 does not.
        const bool overwrite = cJSON_IsTrue(jsonMember(request_.get(), "overwrite"));
        const std::string refusal = saveLfoShape(lfoShapesFolder(), name_, shape, overwrite);
        if (!refusal.empty()) return reply(name_, refusal);

        // The drawn shape takes on the name it was saved under, which is an undoable edit. Saving
        // under the name it already has adds no undo entry.
        if (shape.name.view() != name_) {
            shape.name = name_;
            applyLfoShapeData(lfo, shape);
        }
        pushLfoShapeList(pushes_);
        reply(name_, "");
    }

    void load(int lfo) {
        LfoShape shape;
        const std::string refusal = loadLfoShape(lfoShapesFolder(), name_, shape);
        if (refusal.empty()) applyLfoShapeData(lfo, shape);
        reply(name_, refusal);
    }

    void rename() {
        // Uses `from` and `to` in place of `name_`, and replies under the new name even when
        // refused.
        const std::string to = textMember(request_, "to");
        replyWithList(to, renameLfoShape(lfoShapesFolder(), textMember(request_, "from"), to));
    }

    void remove() { replyWithList(name_, deleteLfoShape(lfoShapesFolder(), name_)); }

    // The LFO hook does not watch for changes, so without the mark here the edit would go
    // unreported.
    void applyLfoShapeData(int lfo, const LfoShape& shape) {
        core_.undo.noteUndoableChange(UndoHistory::Change::Other);
        core_.engine.lfoShapes().setLfoShape(lfo, side_, shape);
        core_.undo.markDirty();
        pushes_.pushLfoShapes();
    }

    // A file that was not as expected also means that the page's list is out of date.
    void replyWithList(std::string_view name, std::string_view refusal) {
        if (refusal.empty() || refusal == "file") pushLfoShapeList(pushes_);
        reply(name, refusal);
    }

    void reply(std::string_view name, std::string_view refusal) {
        pushes_.runScript(libraryResultScript("virelaLfoShapeResult", sanitizeLfoShapeName(name), refusal));
    }

    PluginCore& core_;
    PagePushes& pushes_;
    JsonPtr request_;
    std::string name_;
    // Read once for each command, so `save` writes the name back to the side it read the shape
    // from.
    int side_ = core_.engine.fader().activeSide();
};

}  // namespace

void handleLfoShapeMessage(PluginCore& core, PagePushes& pushes, std::string_view name, std::string_view value) {
    // Handled before a `ShapeCommand` exists, as `run` would refuse a value that is not an object.
    if (name == "__lfoShapeList") return pushLfoShapeList(pushes);
    ShapeCommand(core, pushes, value).run(name);
}

}  // namespace virela

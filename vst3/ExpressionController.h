/*
 * Declares a base class for a VST3 controller's note expressions, which leaves the reference
 * counting and queryInterface of its two interfaces to the class that derives from it. Its answers
 * rest on one list, filled as the object is made.
 */
#pragma once

#include <vector>

#include "vst3/ClapInstance.h"
#include "vst3/NoteExpressions.h"

namespace virela::vst3 {

// Tells hosts which note expressions the instrument takes, and which movement of a finger suits each.
class ExpressionController : public Vst::INoteExpressionController, public Vst::INoteExpressionPhysicalUIMapping {
public:
    explicit ExpressionController(const ClapInstance& clap);

    int32 PLUGIN_API getNoteExpressionCount(int32 bus, int16 channel) override;
    tresult PLUGIN_API getNoteExpressionInfo(int32 bus, int16 channel, int32 index,
                                             Vst::NoteExpressionTypeInfo& info) override;
    tresult PLUGIN_API getNoteExpressionStringByValue(int32 bus, int16 channel, Vst::NoteExpressionTypeID type,
                                                      Vst::NoteExpressionValue value, Vst::String128 text) override;
    tresult PLUGIN_API getNoteExpressionValueByString(int32 bus, int16 channel, Vst::NoteExpressionTypeID type,
                                                      const Vst::TChar* text, Vst::NoteExpressionValue& value) override;
    tresult PLUGIN_API getPhysicalUIMapping(int32 bus, int16 channel, Vst::PhysicalUIMapList& list) override;

protected:
    ~ExpressionController() = default;

private:
    // A host's index counts in this list, which keeps the order of kNoteExpressions and stays as
    // the constructor left it.
    std::vector<NoteExpression> supported_;
};

}  // namespace virela::vst3

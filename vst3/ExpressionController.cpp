/*
 * Answers a host's questions about note expressions from a list that the constructor filters once
 * out of kNoteExpressions. The count, the descriptions and the finger mapping read that list, and
 * only bus 0 has entries. The two text conversions search the whole table instead, so they also
 * answer for a type that the instrument does not take. No answer depends on the channel.
 */
#include "vst3/ExpressionController.h"

#include <cmath>

#include "base/NumberText.h"
#include "vst3/Strings.h"

namespace virela::vst3 {

ExpressionController::ExpressionController(const ClapInstance& clap) {
    const std::uint32_t mask =
        clap.extension<ClapPluginAsVst3>(ClapPluginAsVst3::kId).noteExpressionMask(clap.plugin());
    // Bit n of the mask stands for the CLAP expression with id n: 0x44 has bits 2 and 6 set, which
    // keeps tuning and pressure.
    for (const NoteExpression& expression : kNoteExpressions)
        if (mask >> expression.clapId & 1u) supported_.push_back(expression);
}

int32 ExpressionController::getNoteExpressionCount(int32 bus, int16) {
    return bus == 0 ? static_cast<int32>(supported_.size()) : 0;
}

tresult ExpressionController::getNoteExpressionInfo(int32 bus, int16 channel, int32 index,
                                                    Vst::NoteExpressionTypeInfo& info) {
    // The count is 0 on other buses, so this turns them away too.
    if (index < 0 || index >= getNoteExpressionCount(bus, channel)) return kInvalidArgument;
    const NoteExpression& expression = supported_[index];
    // Tuning rests at 0 between -120 and 120, so its default is 120 / 240 = 0.5 and it is bipolar;
    // pressure rests at its low end and is not.
    info = {.typeId = expression.type,
            .unitId = Vst::kRootUnitId,
            .valueDesc = {.defaultValue = expression.toNormalized(expression.rest), .minimum = 0.0, .maximum = 1.0},
            .associatedParameterId = Vst::kNoParamId,
            .flags = expression.rest > expression.low ? Vst::NoteExpressionTypeInfo::kIsBipolar : 0};
    copyText(expression.title, info.title);
    copyText(expression.title, info.shortTitle);
    copyText(expression.units, info.units);
    return kResultOk;
}

tresult ExpressionController::getNoteExpressionStringByValue(int32, int16, Vst::NoteExpressionTypeID type,
                                                             Vst::NoteExpressionValue value, Vst::String128 text) {
    const NoteExpression* expression = findNoteExpression(type);
    if (!expression || !text) return kInvalidArgument;
    copyText(formatFixed(expression->toClap(value), 2), std::span(text, kString128Size));
    return kResultOk;
}

tresult ExpressionController::getNoteExpressionValueByString(int32, int16, Vst::NoteExpressionTypeID type,
                                                             const Vst::TChar* text, Vst::NoteExpressionValue& value) {
    const NoteExpression* expression = findNoteExpression(type);
    if (!expression || !text) return kInvalidArgument;
    const auto number = parseNumber(toUtf8(text));
    // std::clamp would let NaN through, while a number out of range, such as 200 semitones, ends
    // at 1.
    if (!number || std::isnan(*number)) return kResultFalse;
    value = std::clamp(expression->toNormalized(*number), 0.0, 1.0);
    return kResultOk;
}

tresult ExpressionController::getPhysicalUIMapping(int32 bus, int16, Vst::PhysicalUIMapList& list) {
    if (bus != 0 || !list.map) return kInvalidArgument;
    for (Vst::PhysicalUIMap& entry : std::span(list.map, list.count)) {
        const auto found = std::ranges::find(supported_, entry.physicalUITypeID, &NoteExpression::movement);
        entry.noteExpressionTypeID = found == supported_.end() ? Vst::kInvalidTypeID : found->type;
    }
    return kResultOk;
}

}  // namespace virela::vst3

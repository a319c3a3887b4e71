#include "vst3/Controller.h"

#include <cmath>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "vst3/Strings.h"

namespace virela::vst3 {
namespace {

// The hidden flag is tested first, so a parameter that is both hidden and automatable is not
// offered for automation.
int32 flagsOf(const clap_param_info_t& info) {
    // In VST3 a hidden parameter is also one that cannot be written or automated.
    if (info.flags & CLAP_PARAM_IS_HIDDEN) return Vst::ParameterInfo::kIsHidden | Vst::ParameterInfo::kIsReadOnly;
    return info.flags & CLAP_PARAM_IS_AUTOMATABLE ? Vst::ParameterInfo::kCanAutomate : Vst::ParameterInfo::kNoFlags;
}

}  // namespace

Controller::Controller(Bridge& bridge) : bridge_(bridge) {
    // Hosts list the units before they ask for the parameters.
    for (std::uint32_t index = 0; index < bridge_.paramCount(); ++index) unitFor(clapInfo(index).module);
    for (int channel = 0; channel < MidiStandIn::kChannels; ++channel) unitOfChannel(channel);
    for (int index = 0; index < MidiStandIn::kCount; ++index)
        standInValues_.push_back(MidiStandIn::fromIndex(index).restValue());
}

clap_param_info_t Controller::clapInfo(std::uint32_t index) const {
    // Zeroed first, so that fields `get_info` leaves alone read as empty.
    clap_param_info_t info{};
    bridge_.clap().params().get_info(bridge_.clap().plugin(), index, &info);
    return info;
}

int32 Controller::getParameterCount() { return static_cast<int32>(bridge_.paramCount()) + MidiStandIn::kCount; }

tresult Controller::getParameterInfo(int32 index, Vst::ParameterInfo& info) {
    if (index < 0 || index >= getParameterCount()) return kInvalidArgument;
    const int32 standInIndex = index - static_cast<int32>(bridge_.paramCount());
    if (standInIndex >= 0) {
        const MidiStandIn standIn = MidiStandIn::fromIndex(standInIndex);
        info = {.id = standIn.id(),
                .defaultNormalizedValue = standIn.restValue(),
                .unitId = unitOfChannel(standIn.channel)};
        copyText(standIn.name(), info.title);
    } else {
        const clap_param_info_t param = clapInfo(static_cast<std::uint32_t>(index));
        // Ranges are passed on unscaled, the default as the normalized one. A stepped parameter
        // from 0 to 1 gets a step count of 1, two states; 0 means continuous.
        info = {.id = param.id,
                .stepCount = param.flags & CLAP_PARAM_IS_STEPPED ? saturateRound(param.max_value - param.min_value) : 0,
                .defaultNormalizedValue = param.default_value,
                .unitId = unitFor(param.module),
                .flags = flagsOf(param)};
        copyText(param.name, info.title);
    }
    std::ranges::copy(info.title, info.shortTitle);
    return kResultOk;
}

tresult Controller::getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) {
    const auto standIn = MidiStandIn::fromId(id);
    if (!text || (!standIn && id >= bridge_.paramCount())) return kInvalidArgument;
    char display[kString128Size]{};
    if (standIn)
        copyText(std::to_string(standIn->midiValue(value)), display);
    else if (!bridge_.clap().params().value_to_text(bridge_.clap().plugin(), id, value, display, sizeof(display)))
        return kResultFalse;
    copyText(display, std::span(text, kString128Size));
    return kResultOk;
}

tresult Controller::getParamValueByString(Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) {
    const auto standIn = MidiStandIn::fromId(id);
    if (!text || (!standIn && id >= bridge_.paramCount())) return kInvalidArgument;
    const std::string typed = toUtf8(text);
    if (!standIn)
        return resultOf(bridge_.clap().params().text_to_value(bridge_.clap().plugin(), id, typed.c_str(), &value));

    const auto number = parseInteger(typed);
    // With a highest value of 127, a typed 64 becomes about 0.504 and 200 is held at 1. Text that
    // is no integer leaves `value` untouched.
    if (number) value = std::clamp(static_cast<double>(*number) / standIn->highestMidiValue(), 0.0, 1.0);
    return resultOf(number.has_value());
}

// There is no error to return here, so an unknown id reads as 0.
Vst::ParamValue Controller::getParamNormalized(Vst::ParamID id) {
    if (const auto standIn = MidiStandIn::fromId(id)) return standInValues_[standIn->index()];
    return id < bridge_.paramCount() ? std::clamp(bridge_.shownValue(id), 0.0, 1.0) : 0.0;
}

tresult Controller::setParamNormalized(Vst::ParamID id, Vst::ParamValue value) {
    const auto standIn = MidiStandIn::fromId(id);
    // NaN must be refused before the clamp, which would let it through.
    if (std::isnan(value) || (!standIn && id >= bridge_.paramCount())) return kInvalidArgument;
    value = std::clamp(value, 0.0, 1.0);
    if (standIn)
        standInValues_[standIn->index()] = value;
    else
        bridge_.announceValue(id, value);
    return kResultOk;
}

tresult Controller::setComponentHandler(Vst::IComponentHandler* handler) {
    bridge_.setHandler(handler);
    return kResultOk;
}

tresult Controller::getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber controller,
                                                Vst::ParamID& id) {
    if (bus != 0 || channel < 0 || channel >= MidiStandIn::kChannels) return kResultFalse;
    if (controller < 0 || controller >= MidiStandIn::kPerChannel) return kResultFalse;
    id = MidiStandIn{channel, controller}.id();
    return kResultOk;
}

}  // namespace virela::vst3

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vst3/Sdk.h"

namespace virela::vst3 {

// VST3 carries no controller messages. Hosts send each as a change of a parameter that stands in for it.
struct MidiStandIn {
    static constexpr Vst::ParamID kFirstId = 0xB00000;
    static constexpr int kChannels = 16;
    static constexpr int kPerChannel = Vst::kCountCtrlNumber;  // 128 controllers, channel pressure and pitch bend
    static constexpr int kCount = kChannels * kPerChannel;

    int channel;
    int controller;

    static std::optional<MidiStandIn> fromId(Vst::ParamID id);
    static MidiStandIn fromIndex(int index) { return {index / kPerChannel, index % kPerChannel}; }

    int index() const { return channel * kPerChannel + controller; }
    Vst::ParamID id() const { return kFirstId + index(); }
    std::string name() const;
    double restValue() const { return controller == Vst::kPitchBend ? 0.5 : 0.0; }
    int highestMidiValue() const { return controller == Vst::kPitchBend ? 16383 : 127; }
    int midiValue(double normalized) const;
    std::array<std::uint8_t, 3> message(double normalized) const;
};

}  // namespace virela::vst3

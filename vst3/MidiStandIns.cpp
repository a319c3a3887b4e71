/*
 * Maps a block of parameter ids to MIDI channels and controllers, and a normalized value to the
 * bytes of a MIDI message. The ids run channel by channel, so with 130 controllers to a channel,
 * offset 259 is pitch bend on the second channel.
 */
#include "vst3/MidiStandIns.h"

#include "base/Saturate.h"

namespace virela::vst3 {

std::optional<MidiStandIn> MidiStandIn::fromId(Vst::ParamID id) {
    if (id < kFirstId || id >= kFirstId + kCount) return std::nullopt;
    return fromIndex(static_cast<int>(id - kFirstId));
}

std::string MidiStandIn::name() const {
    const std::string prefix = "MIDI " + std::to_string(channel + 1);
    if (controller == Vst::kAfterTouch) return prefix + " Pressure";
    if (controller == Vst::kPitchBend) return prefix + " Pitch Bend";
    return prefix + " CC " + std::to_string(controller);
}

int MidiStandIn::midiValue(double normalized) const {
    return std::clamp(saturateRound(normalized * highestMidiValue()), 0, highestMidiValue());
}

std::array<std::uint8_t, 3> MidiStandIn::message(double normalized) const {
    const auto bytes = [this](int status, int first, int second) {
        using Byte = std::uint8_t;
        return std::array{static_cast<Byte>(status | channel), static_cast<Byte>(first), static_cast<Byte>(second)};
    };
    const int value = midiValue(normalized);
    if (controller == Vst::kAfterTouch) return bytes(0xD0, value, 0);
    // The low seven bits go first: 0.5 gives 8192, sent as 0 and 64, the middle of the bend.
    if (controller == Vst::kPitchBend) return bytes(0xE0, value & 0x7F, value >> 7);
    return bytes(0xB0, controller, value);
}

}  // namespace virela::vst3

/*
 * Receives MIDI through RtMidi and hands it on through a ring: the driver's callback pushes, and
 * addEvents empties the ring into the block about to be processed.
 */
#include "tools/host/MidiInput.h"

#include <RtMidi.h>

#include <algorithm>
#include <stdexcept>

#include "platform/Files.h"

namespace virela::host {

MidiInput::MidiInput(std::optional<unsigned> port) {
    // The driver complains loudly on a machine without a sequencer.
    if (!port && platform::fileKind("/dev/snd/seq") == platform::FileKind::NotFound) return;
    try {
        input_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Virela");
        for (unsigned i = 0; !port && i < input_->getPortCount(); ++i)
            if (!input_->getPortName(i).starts_with("Midi Through")) port = i;
        if (port) open(*port);
    } catch (const RtMidiError& error) {
        // The search stores its find in port, so failing to open a found input is reported just
        // like a requested one. An error before any port is chosen leaves the input unconnected.
        if (port) throw std::runtime_error(error.getMessage());
    }
}

MidiInput::~MidiInput() = default;

void MidiInput::open(unsigned port) {
    const auto onMessage = [](double, std::vector<unsigned char>* message, void* self) {
        // Shorter messages are padded with zeros; those over three bytes, such as system exclusive
        // ones, are skipped.
        std::array<std::uint8_t, 3> bytes{};
        if (message->size() > bytes.size()) return;
        std::ranges::copy(*message, bytes.begin());
        static_cast<MidiInput*>(self)->messages_.push(hosting::midiEvent(bytes));
    };
    // Set before the port opens, so that the first message already finds the callback.
    input_->setCallback(onMessage, this);
    input_->openPort(port);
    portName_ = input_->getPortName(port);
}

void MidiInput::addEvents(hosting::EventList& events) {
    while (const auto event = messages_.pop()) events.push(*event);
}

}  // namespace virela::host

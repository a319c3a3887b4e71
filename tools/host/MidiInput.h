#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Ring.h"
#include "tools/hosting/Events.h"

class RtMidiIn;

namespace virela::host {

// Carries the channel messages of one MIDI input from the driver's thread to the audio thread.
class MidiInput {
public:
    // Without a port number it takes the first input that is not the system's own loop, if there is one.
    explicit MidiInput(std::optional<unsigned> port);
    ~MidiInput();

    // Empty when nothing is connected.
    const std::string& portName() const { return portName_; }

    // Audio thread.
    void addEvents(hosting::EventList& events);

private:
    void open(unsigned port);

    Ring<hosting::Event, 1024> messages_;
    std::string portName_;
    std::unique_ptr<RtMidiIn> input_;
};

}  // namespace virela::host

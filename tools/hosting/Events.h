#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Clap.h"

namespace virela::hosting {

// Any of the events that pass between a host and the plug-in; the header says which.
union Event {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_note_expression_t expression;
    clap_event_param_value_t value;
    clap_event_param_gesture_t gesture;
    clap_event_midi_t midi;
    clap_event_midi_sysex_t sysex;
};

Event noteOnEvent(int key, double velocity, int channel = 0);
Event noteOffEvent(int key, int channel = 0);
Event paramEvent(clap_id id, double normalized);
Event midiEvent(std::array<std::uint8_t, 3> bytes);
// The bytes must last until the event has been processed.
Event sysexEvent(std::span<const std::uint8_t> bytes);

// The same event, this many frames into a buffer.
Event atFrame(std::uint32_t frame, Event event);

clap_event_transport_t transportAt(double beats, double tempo, bool playing);

// Events in the order of their frames, as either of CLAP's lists. It allocates only when it is made.
class EventList {
public:
    EventList();
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Goes behind the events of the same frame. False when the list is full.
    bool push(const Event& event);
    void clear() { events_.clear(); }
    std::span<const Event> events() const { return events_; }

    const clap_input_events_t* asInput() const { return &input_; }
    const clap_output_events_t* asOutput() { return &output_; }

private:
    static constexpr std::size_t kCapacity = 4096;

    std::vector<Event> events_;
    clap_input_events_t input_;
    clap_output_events_t output_;
};

}  // namespace virela::hosting

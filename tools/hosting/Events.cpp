/*
 * Builds CLAP events as values of one union, and keeps them in a list that can pose as CLAP's
 * input or output list. The makers leave the time at 0, the start of a buffer, and atFrame moves
 * an event within it. Both CLAP faces of a list share the same storage, sorted by frame.
 */
#include "tools/hosting/Events.h"

#include <algorithm>
#include <cstring>

#include "base/Saturate.h"

namespace virela::hosting {
namespace {

// CLAP's wildcard. A parameter event with it for note, port, channel and key applies to the
// parameter as a whole.
constexpr std::int32_t kAny = -1;

// The size must be that of the full record and not of the header, since a receiver such as
// try_push copies that many bytes.
template <typename Record>
clap_event_header_t headerOf(std::uint16_t type) {
    return {sizeof(Record), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

Event noteEvent(std::uint16_t type, int key, double velocity, int channel) {
    return {.note = {headerOf<clap_event_note_t>(type), kAny, 0, static_cast<std::int16_t>(channel),
                     static_cast<std::int16_t>(key), velocity}};
}

// Both kinds of CLAP list carry the EventList in ctx, which is how the captureless callbacks find
// their object.
EventList& listOf(const auto* list) { return *static_cast<EventList*>(list->ctx); }

}  // namespace

Event noteOnEvent(int key, double velocity, int channel) {
    return noteEvent(CLAP_EVENT_NOTE_ON, key, velocity, channel);
}

Event noteOffEvent(int key, int channel) { return noteEvent(CLAP_EVENT_NOTE_OFF, key, 0.0, channel); }

Event paramEvent(clap_id id, double normalized) {
    return {.value = {headerOf<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE), id, nullptr, kAny, kAny, kAny, kAny,
                      normalized}};
}

Event midiEvent(std::array<std::uint8_t, 3> bytes) {
    return {.midi = {headerOf<clap_event_midi_t>(CLAP_EVENT_MIDI), 0, {bytes[0], bytes[1], bytes[2]}}};
}

Event sysexEvent(std::span<const std::uint8_t> bytes) {
    return {.sysex = {headerOf<clap_event_midi_sysex_t>(CLAP_EVENT_MIDI_SYSEX), 0, bytes.data(),
                      static_cast<std::uint32_t>(bytes.size())}};
}

Event atFrame(std::uint32_t frame, Event event) {
    // Works for any kind of event, because every member of the union begins with the header.
    event.header.time = frame;
    return event;
}

clap_event_transport_t transportAt(double beats, double tempo, bool playing) {
    clap_event_transport_t transport{};
    transport.header = headerOf<clap_event_transport_t>(CLAP_EVENT_TRANSPORT);
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    if (playing) transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
    // CLAP counts beats in fixed point with 31 fractional bits, so beat 2 becomes 4294967296.
    transport.song_pos_beats = saturateRound<clap_beattime>(beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
    transport.tempo = tempo;
    return transport;
}

EventList::EventList() {
    // Together with the capacity check in push this keeps the vector from ever growing, so pushing
    // on the audio thread does not allocate.
    events_.reserve(kCapacity);
    // The lists point back at this object, so a copy would still lead to the original; hence the
    // deleted copy operations.
    input_.ctx = output_.ctx = this;
    input_.size = [](const clap_input_events_t* list) {
        return static_cast<std::uint32_t>(listOf(list).events_.size());
    };
    input_.get = [](const clap_input_events_t* list, std::uint32_t index) {
        const auto events = listOf(list).events();
        return index < events.size() ? &events[index].header : nullptr;
    };
    output_.try_push = [](const clap_output_events_t* list, const clap_event_header_t* header) {
        Event event{};
        // Checked before copying, since a larger record would overrun the union. A smaller one
        // leaves the remaining bytes zero.
        if (header->size > sizeof event) return false;
        std::memcpy(&event, header, header->size);
        return listOf(list).push(event);
    };
}

bool EventList::push(const Event& event) {
    if (events_.size() == kCapacity) return false;
    const auto frameOf = [](const Event& other) { return other.header.time; };
    // The upper bound lies behind equal frames: pushing frame 5 into 0, 5, 5, 9 puts it just
    // before the 9. Phrase relies on this to have a release precede a new strike in the same
    // frame.
    events_.insert(std::ranges::upper_bound(events_, event.header.time, {}, frameOf), event);
    return true;
}

}  // namespace virela::hosting

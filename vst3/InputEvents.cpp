/*
 * Turns what a host sends with a buffer into one CLAP event list. read appends parameter changes
 * and then notes to the entries still held, and sorts them all by frame and then by order of
 * arrival. The list handed out is a view of those entries through two callbacks, so it changes
 * with them. postpone carries events over to the next read. toClapTransport stands apart and
 * converts the song position and tempo.
 */
#include "vst3/InputEvents.h"

#include <algorithm>
#include <utility>

#include "base/Saturate.h"
#include "vst3/MidiStandIns.h"
#include "vst3/NoteExpressions.h"

namespace virela::vst3 {

// ctx points at this object's own vector, so the object must stay where it is.
InputEvents::InputEvents(std::size_t capacity, std::size_t spare)
    : capacity_(capacity),
      list_{.ctx = &entries_,
            .size =
                [](const clap_input_events_t* list) {
                    return static_cast<std::uint32_t>(static_cast<const std::vector<Entry>*>(list->ctx)->size());
                },
            .get = [](const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t* {
                const auto& entries = *static_cast<const std::vector<Entry>*>(list->ctx);
                // Each event struct starts with its header, so this pointer serves for the whole
                // event, until the entries next change.
                return index < entries.size() ? &entries[index].event.header : nullptr;
            }} {
    entries_.reserve(capacity + spare);
}

// Within a frame the controllers come first, since a note must start with the bend and the pressure sent for it.
void InputEvents::read(const Vst::ProcessData& data) {
    for (Entry& entry : entries_) entry.justRead = false;
    const std::size_t kept = entries_.size();
    lastFrame_ = std::max(data.numSamples, 1) - 1;
    const int32 noteEvents = data.inputEvents ? std::max(data.inputEvents->getEventCount(), 0) : 0;
    // A note-on with a tuning takes two entries, so each note event sets two aside: with a
    // capacity of 256, ten note events leave 236 for automation. The limit by capacity_ keeps the
    // subtraction below from wrapping.
    const std::size_t keptForNotes = std::min(2 * static_cast<std::size_t>(noteEvents), capacity_);
    if (data.inputParameterChanges) readAutomation(*data.inputParameterChanges, capacity_ - keptForNotes);
    for (int32 i = 0; i < noteEvents; ++i)
        if (Vst::Event event{}; data.inputEvents->getEvent(i, event) == kResultOk) addNoteEvent(event);
    // This must come before the sort, while the new entries still stand together behind the kept
    // ones.
    for (std::size_t index = kept; index < entries_.size(); ++index) entries_[index].justRead = true;
    // std::ranges::sort is not stable, so order has to settle ties within a frame.
    std::ranges::sort(entries_, {}, [](const Entry& entry) { return std::pair(entry.event.header.time, entry.order); });
}

void InputEvents::postpone() {
    std::erase_if(entries_, [](const Entry& entry) { return entry.event.header.type == CLAP_EVENT_MIDI_SYSEX; });
    // All times become 0, so order must take over from them: events at frame 5 with order 3 and at
    // frame 9 with order 1 get orders 0 and 1. What the next read adds counts on from there and
    // follows them.
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        entries_[index].event.header.time = 0;
        entries_[index].order = index;
    }
}

// A curve that is denser than its share of the room is thinned out, and still ends on its last value.
void InputEvents::readAutomation(Vst::IParameterChanges& changes, std::size_t room) {
    const int32 queues = changes.getParameterCount();
    for (int32 index = 0; index < queues && entries_.size() < room; ++index) {
        Vst::IParamValueQueue* queue = changes.getParameterData(index);
        const int32 points = queue ? queue->getPointCount() : 0;
        if (points <= 0) continue;
        // An even part of the room left, so what a sparse curve does not use goes to the later
        // ones.
        const int32 share = std::max(static_cast<int32>(room - entries_.size()) / (queues - index), 1);
        // With 12 points and a share of 5 the stride is 11 / 5 + 1 = 3 and the start is 11 % 3 =
        // 2, which takes points 2, 5, 8 and 11, the last one included.
        const int32 stride = (points - 1) / share + 1;
        for (int32 point = (points - 1) % stride; point < points; point += stride) {
            int32 frame = 0;
            double value = 0.0;
            if (queue->getPoint(point, frame, value) == kResultOk)
                addParamChange(queue->getParameterId(), value, frame);
        }
    }
}

void InputEvents::addParamChange(Vst::ParamID id, double normalized, int32 frame) {
    if (const auto standIn = MidiStandIn::fromId(id)) {
        const auto [status, first, second] = standIn->message(normalized);
        add({.midi = {header(CLAP_EVENT_MIDI, sizeof(clap_event_midi_t), frame), 0, {status, first, second}}});
    } else {
        // The four -1 are CLAP's wildcards: the value is not tied to one note, port, channel or
        // key.
        add({.value = {header(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value_t), frame), id, nullptr, -1, -1, -1,
                       -1, normalized}});
    }
}

void InputEvents::addNoteEvent(const Vst::Event& event) {
    const int32 frame = event.sampleOffset;
    const auto addNote = [&](std::uint16_t type, const auto& note) {
        add({.note = {header(type, sizeof(clap_event_note_t), frame), note.noteId, 0, note.channel, note.pitch,
                      note.velocity}});
    };
    switch (event.type) {
        case Vst::Event::kNoteOnEvent: {
            const Vst::NoteOnEvent& note = event.noteOn;
            // Some hosts pass MIDI's other way of saying note off straight through.
            addNote(note.velocity == 0.0f ? CLAP_EVENT_NOTE_OFF : CLAP_EVENT_NOTE_ON, note);
            // VST3 gives the tuning in cents and CLAP takes semitones, so 50 becomes 0.5.
            if (note.tuning != 0.0f)
                addExpression(frame, CLAP_NOTE_EXPRESSION_TUNING, note.noteId, note.channel, note.pitch,
                              note.tuning / 100.0);
            break;
        }
        case Vst::Event::kNoteOffEvent: addNote(CLAP_EVENT_NOTE_OFF, event.noteOff); break;
        case Vst::Event::kPolyPressureEvent: {
            const Vst::PolyPressureEvent& poly = event.polyPressure;
            addExpression(frame, CLAP_NOTE_EXPRESSION_PRESSURE, poly.noteId, poly.channel, poly.pitch, poly.pressure);
            break;
        }
        case Vst::Event::kNoteExpressionValueEvent: {
            const Vst::NoteExpressionValueEvent& change = event.noteExpressionValue;
            // The event names its note by id alone, so channel and key are wildcards. A type
            // missing from the table is dropped.
            if (const NoteExpression* expression = findNoteExpression(change.typeId))
                addExpression(frame, expression->clapId, change.noteId, -1, -1, expression->toClap(change.value));
            break;
        }
        case Vst::Event::kDataEvent:
            if (event.data.type == Vst::DataEvent::kMidiSysEx)
                add({.sysex = {header(CLAP_EVENT_MIDI_SYSEX, sizeof(clap_event_midi_sysex_t), frame), 0,
                               event.data.bytes, event.data.size}});
            break;
        default: break;
    }
}

void InputEvents::addExpression(int32 frame, clap_note_expression id, int32 noteId, int16 channel, int16 key,
                                double value) {
    add({.expression = {header(CLAP_EVENT_NOTE_EXPRESSION, sizeof(clap_event_note_expression_t), frame), id, noteId, 0,
                        channel, key, value}});
}

// A frame outside the buffer moves to its nearest end: with 64 samples, 70 becomes 63.
clap_event_header_t InputEvents::header(std::uint16_t type, std::uint32_t size, int32 frame) const {
    return {size, static_cast<std::uint32_t>(std::clamp(frame, 0, lastFrame_)), CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

// Drops the event when the reserved room is full, since growing the vector would allocate.
void InputEvents::add(const Event& event) {
    if (entries_.size() < entries_.capacity()) entries_.push_back({event, entries_.size(), false});
}

clap_event_transport_t toClapTransport(const Vst::ProcessContext& context) {
    using Context = Vst::ProcessContext;
    constexpr std::pair<uint32, std::uint32_t> kFlags[] = {
        {Context::kPlaying, CLAP_TRANSPORT_IS_PLAYING},
        {Context::kTempoValid, CLAP_TRANSPORT_HAS_TEMPO},
        {Context::kProjectTimeMusicValid, CLAP_TRANSPORT_HAS_BEATS_TIMELINE},
    };
    // Beats are fixed-point with 31 fraction bits, so 1.5 becomes 3221225472. Position and tempo
    // are copied whatever the state says; the flags below tell whether they count.
    clap_event_transport_t transport{
        .header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0},
        .song_pos_beats = saturateRound<clap_beattime>(context.projectTimeMusic * CLAP_BEATTIME_FACTOR),
        .tempo = context.tempo};
    for (const auto& [theirs, ours] : kFlags)
        if (context.state & theirs) transport.flags |= ours;
    return transport;
}

}  // namespace virela::vst3

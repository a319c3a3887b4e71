#pragma once

#include <vector>

#include "base/Clap.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

// A buffer's automation, controllers and notes as one CLAP list in time order. It allocates only when it is made.
class InputEvents {
public:
    // What a host sends takes up to `capacity` events; `spare` more are kept for values added last.
    explicit InputEvents(std::size_t capacity, std::size_t spare = 0);
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    // Adds to what the list holds.
    void read(const Vst::ProcessData& data);
    // Moves the events to the start of the next buffer. System-exclusive data goes, since the host only lent it.
    void postpone();

    template <typename Predicate>
    void dropValuesIf(Predicate isUnwanted) {
        std::erase_if(entries_, [&](const Entry& entry) { return isUnwantedValue(entry, isUnwanted); });
    }
    // Only the values that the last `read` brought: those kept from a buffer that could not be delivered were judged
    // as they came, and those added are not the host's.
    template <typename Predicate>
    void dropReadValuesIf(Predicate isUnwanted) {
        std::erase_if(entries_,
                      [&](const Entry& entry) { return entry.justRead && isUnwantedValue(entry, isUnwanted); });
    }

    void clear() { entries_.clear(); }
    void addParamChange(Vst::ParamID id, double normalized, int32 frame = 0);
    // Adds values after every event in the list, in room of their own.
    template <typename AddAll>
    void addLast(AddAll&& addAll) {
        addAll([this](Vst::ParamID id, double normalized) { addParamChange(id, normalized, lastFrame_); });
    }

    const clap_input_events_t& list() const { return list_; }

private:
    union Event {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_note_expression_t expression;
        clap_event_param_value_t value;
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
    };
    struct Entry {
        Event event;
        std::size_t order;  // among the events of one frame
        bool justRead;      // from the host, with the last `read`
    };

    template <typename Predicate>
    static bool isUnwantedValue(const Entry& entry, Predicate& isUnwanted) {
        const Event& event = entry.event;
        return event.header.type == CLAP_EVENT_PARAM_VALUE && isUnwanted(event.value.param_id, event.value.value);
    }

    void readAutomation(Vst::IParameterChanges& changes, std::size_t room);
    void addNoteEvent(const Vst::Event& event);
    void addExpression(int32 frame, clap_note_expression id, int32 noteId, int16 channel, int16 key, double value);
    clap_event_header_t header(std::uint16_t type, std::uint32_t size, int32 frame) const;
    void add(const Event& event);

    std::vector<Entry> entries_;
    std::size_t capacity_;
    int32 lastFrame_ = 0;
    clap_input_events_t list_;
};

clap_event_transport_t toClapTransport(const Vst::ProcessContext& context);

}  // namespace virela::vst3

/*
 * Makes up what a seeded random host sends on the audio thread: for each block, queueEvents draws
 * the times and anyEvent picks an event maker for each by weight, while nextTransport moves the
 * song along. noteOn, noteOff and letGo share held_, the notes still owed a note-off, so letGo
 * belongs after the last queueEvents. Every choice draws from chance_, so an added or moved draw
 * changes what a seed plays.
 */
#include "tests/stress/Performer.h"

#include <algorithm>

#include "model/Parameters.h"
#include "tests/fuzz/Seeds.h"

namespace virela::test {

using namespace hosting;

Performer::Performer(std::uint32_t seed) : chance_(seed) {
    for (const std::string& message : midiTuningSeeds()) tunings_.emplace_back(message.begin(), message.end());
}

void Performer::queueEvents(EventList& input, std::uint32_t frames) {
    // A flood within one block overflows the engine's queue of notes.
    const bool flood = chance_.oneIn(60);
    std::vector<std::uint32_t> times(flood ? 1500 : chance_.below(16));
    // Ordinary times run from 0 to frames + 1, so a few events fall past the block's end, even in
    // an empty block.
    for (std::uint32_t& time : times) time = chance_.below(flood ? 2 : frames + 2);
    // CLAP wants events in order of time, and a note-off drawn after its note-on must not land
    // before it.
    std::ranges::sort(times);
    for (const std::uint32_t time : times) input.push(atFrame(time, anyEvent()));
}

Event Performer::anyEvent() {
    const int kind = chance_.below(100);
    if (kind < 20) return noteOn();
    if (kind < 36) return noteOff();
    if (kind < 42) return noteExpression();
    if (kind < 52) return controller();
    if (kind < 58) return midiEvent({byte(0xC0, 0x40), byte(0, 256), byte(0, 256)});
    if (kind < 59) return tuning();
    if (kind < 62) return paramEvent(kParamCrossfader, chance_.knob());
    return paramEvent(chance_.below(kParamCount + 2), chance_.spoil(chance_.knob()));
}

Event Performer::noteOn() {
    const int channel = chance_.below(chance_.oneIn(4) ? 16 : 3);
    const std::uint8_t key = chance_.oneIn(4) ? byte(0, 128) : byte(48, 16);
    if (chance_.oneIn(50)) return noteOnEvent(chance_.oneIn(2) ? -1 : 128 + key, 1.0, chance_.below(40) - 8);
    held_.emplace(channel, key);
    // The velocity starts at 1, because MIDI takes a note-on of velocity 0 for a note-off.
    if (chance_.oneIn(2)) return midiEvent({byte(0x90 + channel, 1), key, byte(1, 127)});
    Event event = noteOnEvent(key, chance_.spoil(chance_.knob()), channel);
    event.note.note_id = chance_.below(9) - 1;
    return event;
}

Event Performer::noteOff() {
    // A stray note-off leaves held_ alone, even where -1, CLAP's wildcard, matches held notes;
    // those get another one later.
    if (held_.empty() || chance_.oneIn(20)) return noteOffEvent(chance_.below(140) - 1, chance_.below(20) - 1);
    const auto [channel, key] = held_.extract(std::next(held_.begin(), chance_.below(held_.size()))).value();
    if (chance_.oneIn(2)) return midiEvent({byte((chance_.oneIn(2) ? 0x80 : 0x90) + channel, 1), byte(key, 1), 0});
    Event event = noteOffEvent(key, channel);
    if (chance_.oneIn(8)) event.header.type = CLAP_EVENT_NOTE_CHOKE;
    return event;
}

Event Performer::noteExpression() {
    const clap_event_header_t header{sizeof(clap_event_note_expression_t), 0, CLAP_CORE_EVENT_SPACE_ID,
                                     CLAP_EVENT_NOTE_EXPRESSION, 0};
    const int id = chance_.below(8);
    const double value = id == CLAP_NOTE_EXPRESSION_TUNING ? 240.0 * chance_.knob() - 120.0 : chance_.knob();
    return {.expression = {header, id, chance_.below(9) - 1, 0, static_cast<std::int16_t>(chance_.below(4) - 1),
                           static_cast<std::int16_t>(chance_.oneIn(4) ? -1 : byte(48, 16)), chance_.spoil(value)}};
}

Event Performer::controller() {
    static constexpr std::uint8_t kWithMeaning[] = {1, 6, 64, 64, 74, 100, 101};
    if (chance_.oneIn(8)) return midiEvent({byte(0xA0, 3), byte(48, 16), byte(0, 128)});
    const std::uint8_t number = chance_.oneIn(3) ? byte(0, 128) : chance_.among(kWithMeaning);
    return midiEvent({byte(0xB0, 3), number, byte(0, chance_.oneIn(3) ? 1 : 128)});
}

Event Performer::tuning() {
    std::vector<std::uint8_t>& message = tunings_[chance_.below(tunings_.size())];
    // Spares the first eight bytes and the closing one: in a message of 12 bytes, place is 8, 9 or
    // 10. The edits add up from call to call.
    const int place = 8 + chance_.below(message.size() - 9);
    message[place] = byte(0, 128);
    return sysexEvent(message);
}

const clap_event_transport_t* Performer::nextTransport(double seconds) {
    if (chance_.oneIn(30)) playing_ = !playing_;
    if (chance_.oneIn(20)) tempo_ = 20.0 + 979.0 * chance_.knob();
    // Jumps anywhere from beat -8 to almost ten million, with early beats as likely as late ones.
    if (chance_.oneIn(20)) beats_ = std::pow(10.0, 7.0 * chance_.fraction()) - 9.0;
    // Only the transport gets the spoiled values, so beats_ can go on from a sound one.
    const double beats = chance_.spoil(beats_);
    transport_ = transportAt(beats, chance_.spoil(tempo_), playing_);
    if (chance_.oneIn(40)) transport_.flags = chance_.below(256);
    if (playing_) beats_ += seconds * tempo_ / 60.0;
    return chance_.oneIn(40) ? nullptr : &transport_;
}

void Performer::letGo(EventList& input) {
    input.push(midiEvent({0xB0, 64, 0}));
    for (const auto& [channel, key] : std::exchange(held_, {})) input.push(noteOffEvent(key, channel));
}

}  // namespace virela::test

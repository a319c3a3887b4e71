#pragma once

#include <array>
#include <cstdint>

#include "base/Clap.h"
#include "model/Limits.h"

namespace virela {

class HostParams;
class MidiLearn;
class SynthEngine;
struct UiFeed;

// Checks the host's events and turns them into calls on the engine. Audio thread, or the main thread while the plug-in
// is inactive.
class HostEvents {
public:
    HostEvents(SynthEngine& engine, UiFeed& feed, HostParams& hostParams, MidiLearn& midiLearn)
        : engine_(engine), feed_(feed), hostParams_(hostParams), midiLearn_(midiLearn) {}

    void handleEvent(const clap_event_header_t& event);

private:
    // The registered parameter that a channel's data entry addresses.
    struct RpnSelection {
        static constexpr int kNone = 0x7F;
        int lsb = kNone;
        int msb = kNone;

        bool isBendRange() const { return lsb == 0 && msb == 0; }
    };

    void noteOn(int channel, int key, double velocity, int noteId);
    void handleNote(const clap_event_note_t& event);
    void handleNoteExpression(const clap_event_note_expression_t& event);
    void handleParamValue(const clap_event_param_value_t& event);
    void followFoldType(double foldType);
    void handleMidi(const clap_event_midi_t& event);
    void handleController(int channel, int controller, int value, bool expressionMode);
    void setBendRange(bool memberChannel, int semitones);
    void setParamNormalized(int index, double normalized);
    void changeParam(int index, double plain, double normalized);

    SynthEngine& engine_;
    UiFeed& feed_;
    HostParams& hostParams_;
    MidiLearn& midiLearn_;
    std::array<RpnSelection, kMidiChannelCount> rpnSelect_{};
};

}  // namespace virela

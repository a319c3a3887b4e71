/*
 * Turns the host's events into engine calls: notes, expressions, tuning messages, parameter values
 * and raw MIDI. handleEvent checks space, type and size before a handler reads the fields.
 * Parameter changes from automation, MIDI learn and bend range messages meet in changeParam, which
 * sets the engine, marks the change for the morph and posts it to the feed; the callers then
 * decide whether the host must be told. rpnSelect_ carries the parameter choice of each channel
 * from one controller message to the next.
 */
#include "plugin/host/HostEvents.h"

#include <algorithm>
#include <cmath>

#include "base/Saturate.h"
#include "engine/SynthEngine.h"
#include "plugin/host/HostParams.h"
#include "plugin/host/MidiLearn.h"

namespace virela {
namespace {

enum MidiKind : int {
    kNoteOff = 0x80,
    kNoteOn = 0x90,
    kPolyPressure = 0xA0,
    kController = 0xB0,
    kChannelPressure = 0xD0,
    kPitchBend = 0xE0,
};

enum MidiController : int {
    kDataEntry = 6,
    kSustain = 64,
    kSlide = 74,
    kNrpnLsb = 98,
    kNrpnMsb = 99,
    kRpnLsb = 100,
    kRpnMsb = 101,
    kAllSoundOff = 120,
    kAllNotesOff = 123,
};

constexpr int kMidiMax = 127;
constexpr int kMidiCentre = 64;
constexpr int kBendCentre = 8192;
constexpr int kMasterChannel = 0;

// Only the editor offers the Granular oscillator, which needs a sample.
constexpr double kHighestHostOscType = 1.0;
constexpr int kLastFoldTypeWithCharacter = 2;

constexpr float unipolar(int value) { return static_cast<float>(value) / kMidiMax; }

// The two halves differ in length, so each is scaled by its own: 0 gives -64/64 = -1, 64 gives 0
// and 127 gives 63/63 = 1.
constexpr float bipolar(int value) {
    return static_cast<float>(value - kMidiCentre) / (value >= kMidiCentre ? kMidiMax - kMidiCentre : kMidiCentre);
}

constexpr double capForHost(int index, double plain) {
    return index == kParamOscType ? std::min(plain, kHighestHostOscType) : plain;
}

// Loading a sound converts these, and nothing may bring them back.
constexpr bool isRetiredParam(int index) {
    // The range test needs the indices from kParamMod1Way to kParamMod16Way to stay together, with
    // no other parameter between them.
    return paramHas(index, trait::kLegacy | trait::kLegacySource) ||
           (index >= kParamMod1Way && index <= kParamMod16Way);
}

// Null when the event is too short for its type.
template <typename Event>
const Event* eventAs(const clap_event_header_t& header) {
    // A CLAP event starts with its header, so the header's address is also the event's, and the
    // size shows that the rest is there to be read.
    return header.size >= sizeof(Event) ? reinterpret_cast<const Event*>(&header) : nullptr;
}

}  // namespace

void HostEvents::handleEvent(const clap_event_header_t& event) {
    // Other spaces number their types on their own, so the same number would mean another event.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    switch (event.type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (const auto* note = eventAs<clap_event_note_t>(event)) handleNote(*note);
            break;
        case CLAP_EVENT_NOTE_EXPRESSION:
            if (const auto* expression = eventAs<clap_event_note_expression_t>(event))
                handleNoteExpression(*expression);
            break;
        case CLAP_EVENT_PARAM_VALUE:
            if (const auto* value = eventAs<clap_event_param_value_t>(event)) handleParamValue(*value);
            break;
        case CLAP_EVENT_MIDI:
            if (const auto* midi = eventAs<clap_event_midi_t>(event)) handleMidi(*midi);
            break;
        case CLAP_EVENT_MIDI_SYSEX:
            if (const auto* sysex = eventAs<clap_event_midi_sysex_t>(event); sysex && sysex->buffer)
                engine_.tuning().feedTuningSysex({sysex->buffer, sysex->size});
            break;
        default: break;
    }
}

void HostEvents::noteOn(int channel, int key, double velocity, int noteId) {
    // CLAP uses a key of -1 as a wildcard, which cannot be started. Note-offs and chokes pass such
    // a key on to the engine.
    if (key < 0 || std::isnan(velocity)) return;
    engine_.noteOn(channel, key, velocity, noteId);
    engine_.noteTrigger(key);
}

void HostEvents::handleNote(const clap_event_note_t& event) {
    if (event.header.type == CLAP_EVENT_NOTE_ON)
        noteOn(event.channel, event.key, event.velocity, event.note_id);
    else if (event.header.type == CLAP_EVENT_NOTE_OFF)
        engine_.noteOff(event.channel, event.key);
    else
        engine_.noteChoke(event.channel, event.key);
}

void HostEvents::handleNoteExpression(const clap_event_note_expression_t& event) {
    if (!engine_.setExpressionMode()) return;
    engine_.expression().noteExpression(event.note_id, event.channel, event.key,
                                        static_cast<NoteExpressionId>(event.expression_id), event.value);
}

void HostEvents::handleParamValue(const clap_event_param_value_t& event) {
    // The id is checked before it is narrowed to int, and NaN is stopped here because clamp would
    // let it through.
    if (!isParamIndex(event.param_id) || std::isnan(event.value)) return;
    const auto index = static_cast<int>(event.param_id);
    if (isRetiredParam(index) || hostParams_.isHeldInEditor(index)) return;

    // Hosts send values back, often through a float. That must neither round the value nor meet the cap.
    const double live = engine_.getParam(index);
    const double normalized = std::clamp(event.value, 0.0, 1.0);
    // A stored 0.1 may come back as 0.10000000149; as floats the two are equal, so the exact value
    // stays. Leaving here also lets an oscillator type above the cap survive when the host merely
    // repeats it.
    if (static_cast<float>(normalized) == static_cast<float>(paramToNormalized(index, live))) return;

    const double wanted = quantizeDiscreteParam(index, paramToPlain(index, normalized));
    const double plain = capForHost(index, wanted);
    if (plain != wanted) {
        // The host asked for more than it gets, so it is told the capped value: with the cap at 1,
        // a wanted type of 2 becomes 1 and is echoed.
        changeParam(index, plain, paramToNormalized(index, plain));
        hostParams_.markTouched(index);
        hostParams_.echoValue(index);
    } else if (isSameParamValue(index, plain, live)) {
        // The number differs but comes to the plain value already held, so the engine is set
        // without marking or posting a change.
        engine_.setParam(index, plain);
    } else {
        changeParam(index, plain, normalized);
        hostParams_.markTouched(index);
        if (index == kParamFoldType) followFoldType(plain);
    }
}

// The first three fold types are the two ends and the middle of the fold character.
void HostEvents::followFoldType(double foldType) {
    const int type = saturateRound(foldType);
    // Types 0, 1 and 2 give 0, 0.5 and 1; higher types leave the character alone.
    const double character = static_cast<double>(type) / kLastFoldTypeWithCharacter;
    if (type > kLastFoldTypeWithCharacter ||
        isSameParamValue(kParamFoldChar, engine_.getParam(kParamFoldChar), character))
        return;
    changeParam(kParamFoldChar, character, character);
    hostParams_.echoValue(kParamFoldChar);
}

void HostEvents::handleMidi(const clap_event_midi_t& event) {
    const int channel = event.data[0] & 0x0F;
    const int first = event.data[1] & kMidiMax;
    const int second = event.data[2] & kMidiMax;
    const bool expressionMode = engine_.setExpressionMode();

    switch (event.data[0] & 0xF0) {
        case kNoteOn:
            // By the MIDI standard a note-on with velocity 0 is a note-off, so it falls through.
            // The -1 stands for no note id.
            if (second > 0) return noteOn(channel, first, static_cast<double>(second) / kMidiMax, -1);
            [[fallthrough]];
        case kNoteOff: return engine_.noteOff(channel, first);
        case kController: return handleController(channel, first, second, expressionMode);
        case kChannelPressure:
            if (expressionMode) engine_.expression().channelPressure(channel, unipolar(first));
            return;
        case kPolyPressure:
            if (expressionMode) engine_.expression().polyPressure(channel, first, unipolar(second));
            return;
        case kPitchBend: {
            // The second data byte holds the upper seven bits: 64 with a first byte of 0 gives
            // 8192, hence 0; two zeros give -1; 127 twice gives 8191/8192, just under 1.
            const float bend = static_cast<float>((second << 7) + first - kBendCentre) / kBendCentre;
            if (expressionMode && channel != kMasterChannel) return engine_.pitchBend(channel, bend);
            return engine_.expression().setGlobalBend(bend);
        }
        default: return;
    }
}

void HostEvents::handleController(int channel, int controller, int value, bool expressionMode) {
    const bool memberChannel = expressionMode && channel != kMasterChannel;
    RpnSelection& rpn = rpnSelect_[channel];
    // Cases that return keep their controller from MIDI learn; those that break let it go on to
    // the lookup at the end.
    switch (controller) {
        case kAllSoundOff: return engine_.allSoundOff();
        case kAllNotesOff: return engine_.allNotesOff();
        case kSustain: return engine_.setSustainPedal(value >= kMidiCentre);
        case kSlide:
            if (memberChannel) return engine_.expression().slide(channel, bipolar(value));
            break;
        case kDataEntry:
            if (expressionMode && rpn.isBendRange()) return setBendRange(memberChannel, value);
            break;
        case kRpnLsb: rpn.lsb = value; break;
        case kRpnMsb: rpn.msb = value; break;
        case kNrpnLsb:
        // Choosing an NRPN ends the RPN choice, or the next data entry could still set the bend
        // range.
        case kNrpnMsb: rpn = {}; break;
        default: break;
    }
    if (const std::optional<int> index = midiLearn_.receive(controller))
        setParamNormalized(*index, static_cast<double>(value) / kMidiMax);
}

void HostEvents::setBendRange(bool memberChannel, int semitones) {
    const int index = memberChannel ? kParamExprBendRange : kParamPitchBendRange;
    const double range = clampToParamRange(index, semitones);
    setParamNormalized(index, paramToNormalized(index, range));
    if (memberChannel) engine_.expression().setMemberBendRange(static_cast<float>(range));
}

void HostEvents::setParamNormalized(int index, double normalized) {
    const double wanted = paramToPlain(index, normalized);
    const double plain = capForHost(index, wanted);
    // The normalised value is worked out again when the cap has changed the plain one; otherwise
    // the one that came in is posted as it was, without a round trip.
    changeParam(index, plain, plain == wanted ? normalized : paramToNormalized(index, plain));
    hostParams_.markTouched(index);
    hostParams_.reportChange(index);
}

void HostEvents::changeParam(int index, double plain, double normalized) {
    engine_.setParam(index, plain);
    engine_.snapshots().markHostParamChange(index);
    feed_.hostChanges[index].post(normalized);
}

}  // namespace virela

/*
 * Plays a block's note and pedal events into the per-voice records in queue order, then has each
 * record in play write out its block. The key table holds what the keys and the pedal are doing,
 * the records hold what sounds, and a release or a pedal lift compares the two to find the voices
 * to close. Mono mode gives one note to all voices in play, while otherwise one voice is chosen
 * per note. Chokes bypass the queue and change the records directly.
 */
#include "engine/notes/NoteRouter.h"

#include <algorithm>
#include <cstdlib>

#include "base/Saturate.h"

namespace virela {

NoteRouter::NoteRouter()
    : mode_(SymbolRegistry::instance().intern("MIDI")), mpeMode_(SymbolRegistry::instance().intern("MPE")) {}

void NoteRouter::setSampleRate(double sampleRate) {
    sampleRate_ = sampleRate;
    updateVoiceRates();
}

void NoteRouter::setGlideTime(float seconds) {
    glideSeconds_ = seconds;
    updateVoiceRates();
}

void NoteRouter::updateVoiceRates() {
    // Voices out of play are updated too, so a later, higher voice count finds them ready. Half a
    // second at 44100 Hz gives 22050 samples.
    for (VoiceExpression& voice : voices_) voice.setGlideLength(saturateCast<int>(glideSeconds_ * sampleRate_));
}

void NoteRouter::setVoiceCount(int count) {
    // Notes are dropped while the old count still holds: a voice left beyond the new count would
    // keep its key, and no release would reach it.
    chokeAll(sustain_);
    voiceCount_ = std::clamp(count, 1, kMaxVoices);
    cursor_ = -1;
    // When such a voice returns to play, its first note starts at its own pitch instead of gliding
    // from an old one.
    for (VoiceExpression& voice : std::span(voices_).subspan(voiceCount_)) voice.forgetPitch();
}

void NoteRouter::processBlock(const EventQueue& events) {
    for (const EngineEvent& event : events) {
        switch (event.kind) {
            case EngineEvent::Kind::NoteOn: noteOn(event); break;
            case EngineEvent::Kind::NoteOff: noteOff(event); break;
            case EngineEvent::Kind::Sustain: setSustain(event); break;
        }
    }
    for (VoiceExpression& voice : voicesInPlay()) voice.finishBlock();
}

void NoteRouter::noteOn(const EngineEvent& event) {
    // Orders start at 1, which leaves 0 to mean "not held" in returnToHeldKey.
    keys_[event.key] = {KeyState::Held, event.value, ++noteOrder_};
    if (!monoMode_) return allocate(event);
    // The new key is already marked Held, so a count above 1 means that another key is down. Keys
    // that only the pedal holds don't count.
    const bool continuesPhrase = std::ranges::count(keys_, KeyState::Held, &Key::state) > 1;
    for (VoiceExpression& voice : voicesInPlay()) voice.noteOn(event, continuesPhrase);
    lastVoice_ = 0;
}

// A voice is free from its note's release on, even while it rings.
void NoteRouter::allocate(const EngineEvent& event) {
    for (int tried = 1; tried <= voiceCount_; ++tried) {
        // The search begins after the last choice and wraps: with 4 voices and the cursor at 3,
        // index 0 comes first.
        const int index = (cursor_ + tried) % voiceCount_;
        if (voices_[index].key() != 0) continue;
        voices_[index].noteOn(event, true);
        lastVoice_ = cursor_ = index;
        return;
    }
    // With voices on 60 and 67, a new 65 takes the one on 67. The lower index wins a tie, and the
    // cursor stays where it was.
    const auto distance = [&](const VoiceExpression& voice) { return std::abs(voice.key() - event.key); };
    const std::span voices = voicesInPlay();
    const auto nearest = std::ranges::min_element(voices, {}, distance);
    nearest->retrigger(event);
    lastVoice_ = static_cast<int>(nearest - voices.begin());
}

void NoteRouter::noteOff(const EngineEvent& event) {
    keys_[event.key].state = sustain_ ? KeyState::Sustained : KeyState::Off;
    if (monoMode_) return returnToHeldKey(event);
    // The voice sounds on, and setSustain finds it later by the Sustained mark.
    if (sustain_) return;
    for (VoiceExpression& voice : voicesInPlay())
        if (voice.key() == event.key) voice.noteOff(event.offset);
}

// Glides back to the newest key that is still down, at the level of the released one; without any, the phrase ends.
void NoteRouter::returnToHeldKey(const EngineEvent& release) {
    const auto heldOrder = [](const Key& key) { return key.state == KeyState::Held ? key.order : 0; };
    const auto newest = std::ranges::max_element(keys_, {}, heldOrder);
    const auto key = static_cast<int>(newest - keys_.begin());
    for (VoiceExpression& voice : voicesInPlay()) {
        // max_element gives some key even when none is held, so its state has to be checked.
        // Otherwise only voices on the released key move: with 60 and then 64 down, releasing 60
        // leaves 64 sounding.
        if (newest->state != KeyState::Held)
            voice.noteOff(release.offset);
        else if (voice.key() == release.key)
            voice.noteOn({EngineEvent::Kind::NoteOn, key, release.offset, newest->value, voice.gateValue()}, true);
    }
}

void NoteRouter::setSustain(const EngineEvent& event) {
    sustain_ = event.value > 0.5f;
    if (sustain_) return;
    // A key struck again under the pedal is Held by now, so its voices go on until its own
    // release.
    for (VoiceExpression& voice : voicesInPlay())
        if (keys_[voice.key()].state == KeyState::Sustained) voice.noteOff(event.offset);
}

VoiceSet NoteRouter::choke(int key) {
    keys_[key].state = KeyState::Off;
    VoiceSet choked;
    for (int i = 0; i < voiceCount_; ++i) {
        // A free voice also reads as key 0.
        choked[i] = voices_[i].key() == key && (key != 0 || voices_[i].gateValue() > 0.0f);
        if (choked[i]) voices_[i].close();
    }
    return choked;
}

void NoteRouter::chokeAll(bool pedalDown) {
    // Clearing the marks keeps a later release of the pedal or of a mono key from acting on notes
    // that are gone.
    keys_ = {};
    sustain_ = pedalDown;
    for (VoiceExpression& voice : voices_) voice.close();
}

}  // namespace virela

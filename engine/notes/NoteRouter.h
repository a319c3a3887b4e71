#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "engine/notes/EventQueue.h"
#include "engine/notes/SymbolRegistry.h"
#include "engine/notes/VoiceExpression.h"
#include "model/Limits.h"

namespace virela {

using VoiceSet = std::bitset<kMaxVoices>;

// Gives notes to voices: free ones in turn, else the one with the nearest key. Audio thread only, once constructed.
class NoteRouter {
public:
    NoteRouter();

    void setSampleRate(double sampleRate);
    void setGlideTime(float seconds);
    // Frees every record.
    void setVoiceCount(int count);
    // In this mode one note sounds at a time, and only the first of a phrase opens the gate.
    void setMonoMode(bool mono) { monoMode_ = mono; }

    // Dispatches the events and writes the pitch and gate blocks of the voices in play.
    void processBlock(const EventQueue& events);

    // Between two blocks: closes the gates of one key at once and names their voices.
    VoiceSet choke(int key);
    // The same for every key. The pedal is restated, since its last event may go with the notes.
    void chokeAll(bool pedalDown);

    int voiceCount() const { return voiceCount_; }
    const VoiceExpression& voice(int index) const { return voices_[index]; }
    int lastVoice() const { return lastVoice_; }  // the voice that took the latest note
    bool isMpeMode() const { return mode_ == mpeMode_; }

private:
    enum class KeyState { Off, Held, Sustained };

    struct Key {
        KeyState state = KeyState::Off;
        float value = 0.0f;
        std::uint64_t order = 0;
    };

    std::span<VoiceExpression> voicesInPlay() { return std::span(voices_).first(voiceCount_); }
    void updateVoiceRates();
    void noteOn(const EngineEvent& event);
    void allocate(const EngineEvent& event);
    void noteOff(const EngineEvent& event);
    void returnToHeldKey(const EngineEvent& release);
    void setSustain(const EngineEvent& event);

    const Symbol mode_, mpeMode_;
    std::array<VoiceExpression, kMaxVoices> voices_{};
    std::array<Key, kKeyCount> keys_{};
    int voiceCount_ = 1;
    int cursor_ = -1;  // the voice that the round robin chose last
    int lastVoice_ = 0;
    bool sustain_ = false;
    bool monoMode_ = false;
    std::uint64_t noteOrder_ = 0;
    double sampleRate_ = 44100.0;
    float glideSeconds_ = 0.0f;
};

}  // namespace virela

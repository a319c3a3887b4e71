#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/Atomics.h"
#include "model/Limits.h"
#include "voice/ExpressionBlocks.h"

namespace virela {

// The note expressions that the instrument follows, under the numbers that hosts use.
enum class NoteExpressionId { Tuning = 2, Brightness = 5, Pressure = 6 };

// Bend, pressure and slide. In expression mode every note gets a virtual key of 1..127, so that the same key on two
// channels is two notes, each with its own expression. Audio thread only, but for the member bend range.
class Expression {
public:
    bool enabled() const { return table_.enabled; }
    const ExpressionTable& table() const { return table_; }

    // The wheel of ordinary MIDI play, -1..1.
    float globalBend() const { return globalBend_; }
    void setGlobalBend(float bend);

    // Any thread: the bend range in semitones that a controller announced for its member channels, or -1.
    float memberBendRange() const { return memberBendRange_.load(); }
    void setMemberBendRange(float semitones) { memberBendRange_.store(semitones); }

    // Channels are 0..15, where 0 is the master channel.
    void pitchBend(int channel, float bend, float rangeSemitones);
    void channelPressure(int channel, float pressure);
    void slide(int channel, float slide);
    void polyPressure(int channel, int key, float pressure);
    // Takes a host's event as it comes, and ignores what it cannot use.
    void noteExpression(int noteId, int channel, int key, NoteExpressionId id, double value);

    // Forgets what the channels hold; sounding notes keep their own values.
    void resetExpression();

    // The rest serves the note input.
    void switchMode(bool enabled);
    std::optional<int> startNote(int channel, int key, int noteId, float bendRangeSemitones);
    std::optional<int> releaseNote(int channel, int key);
    void releaseAllVirtualKeys();
    // The key that was played for a virtual key; outside expression mode, the key itself.
    int remapNote(int key) const { return enabled() ? virtualKeys_[key].playedKey : key; }

private:
    struct VirtualKey {
        bool held = false;
        int playedKey = 0;
        int noteId = -1;
        std::uint64_t releaseStamp = 0;

        // Held notes come first, then the one released last.
        std::uint64_t rank() const { return held ? UINT64_MAX : releaseStamp; }
    };

    struct Channel {
        float bend = 0.0f;  // -1..1
        float slide = 0.0f;
        std::optional<float> pressure;
    };

    std::optional<int> findVirtualKey(int noteId, int channel, int key) const;
    std::optional<int> findPlayed(int channel, int key) const;
    std::optional<int> findHeld(int channel, int key) const;
    std::optional<int> longestUnused() const;
    NoteExpression* currentNote(int channel);
    void stampRelease(VirtualKey& key);
    void onVirtualKeyReleased(int channel);

    ExpressionTable table_;
    std::array<VirtualKey, kKeyCount> virtualKeys_{};
    std::array<Channel, kMidiChannelCount> channels_{};
    std::array<int, kMidiChannelCount> currentKey_{};  // the virtual key started last on each channel, 0 for none
    std::uint64_t releaseCounter_ = 0;
    bool masterPressureActive_ = false;
    float globalBend_ = 0.0f;
    Shared<float> memberBendRange_{-1.0f};
};

}  // namespace virela

#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/notes/EventQueue.h"
#include "engine/notes/Expression.h"
#include "engine/notes/NoteRouter.h"
#include "model/Limits.h"

namespace virela {

enum class VoiceMode { Poly, Mono, Legato };

// As a key or a channel of a release or a choke: every one.
inline constexpr int kWildcard = -1;

// The engine's front end for notes. It knows which keys are down, turns notes and the pedal into the events of the next
// block within a fixed budget, and sees to it that no release is ever lost. Audio thread only, once constructed.
class NoteInput {
public:
    NoteInput();

    void setSampleRate(double sampleRate) { router_.setSampleRate(sampleRate); }
    void setGlideTime(float seconds) { router_.setGlideTime(seconds); }
    // Frees every voice and drops the queued events, so it is for a moment when no key is held.
    void configure(VoiceMode mode, int voiceSlots);
    // A change releases every key. Call it before handing over any note or expression.
    void setExpressionMode(bool enabled);

    // Keys and channels are taken as hosts send them. Everything starts at the top of the next block.
    void noteOn(int channel, int key, float velocity, int noteId, float bendRangeSemitones);
    void noteOff(int channel, int key);
    // Closes the gates at once and names the voices that the caller has to reset: all of them for every key.
    [[nodiscard]] VoiceSet noteChoke(int channel, int key);
    void setSustainPedal(bool down);
    void allNotesOff();
    // The caller resets all voices and tails.
    void allSoundOff();
    // Queues a release and a lifted pedal for a voice whose gate outlasts its key, as the router holds it.
    void releaseStuck(int key);

    // Once per block: runs the router over the queued events.
    void processBlock();

    // Whether any note began, and whether one began a phrase, since the last call.
    bool takeNoteStarted() { return std::exchange(noteStarted_, false); }
    bool takeFirstKey() { return std::exchange(firstKey_, false); }

    bool anyKeyHeld() const { return held_.any(); }
    bool isHeld(int key) const { return held_[key]; }
    bool pedalDown() const { return sustain_; }
    // The channel of the note held on each key, or -1.
    const std::array<std::int8_t, kKeyCount>& keyChannels() const { return keyChannels_; }

    const NoteRouter& router() const { return router_; }
    Expression& expression() { return expression_; }
    const Expression& expression() const { return expression_; }

    // For diagnosis: how close the budget has come to its limit.
    int queueHighWater() const { return queueHighWater_; }
    std::uint32_t droppedNoteOns() const { return droppedNoteOns_; }

private:
    using KeySet = std::bitset<kKeyCount>;

    // The rest of the queue is kept for releases.
    static constexpr int kNoteOnBudget = 112;

    struct Key {
        float velocity = 0.0f;
        std::uint64_t order = 0;
    };

    void press(int channel, int key, float velocity);
    std::optional<int> placeNoteOn(int key);
    bool queueNoteOn(int key, int offset, float velocity);
    bool queueHeldKey(int key);
    void queueRelease(int key);
    void queuePedal();
    template <typename Action>
    void forEachNote(int channel, int key, Action action);
    void endNote(int key);
    void returnToHeldKey();
    void soundAgain(int key);
    void releaseKey(int key);
    void releaseAllKeys();
    void letGo(int key);
    void silence();
    std::optional<int> newestOf(const KeySet& keys, std::uint64_t latestOrder) const;

    void refillVoices();
    void sweepReleases();
    void flushPendingReleases();
    void queueDeferredNoteOns();

    NoteRouter router_;
    EventQueue queue_;
    Expression expression_;
    VoiceMode mode_ = VoiceMode::Poly;

    // By key, or by virtual key in expression mode.
    std::array<Key, kKeyCount> keys_{};
    std::array<std::int8_t, kKeyCount> keyChannels_{};
    std::array<std::int8_t, kKeyCount> lastOffset_{};  // of the key's latest event in this block
    KeySet held_;
    KeySet played_;
    KeySet releasedInBlock_;
    KeySet dropped_;         // its note on found no room, so its release is swallowed
    KeySet pendingRelease_;  // its release found no room
    KeySet deferred_;        // its note on found no later sample in the block

    bool sustain_ = false;
    bool pedalPending_ = false;
    bool noteStarted_ = false;
    bool firstKey_ = false;
    std::uint64_t noteOrder_ = 0;
    std::uint64_t refillOrder_ = 0;  // the newest note that the router has already seen
    int sweepPosition_ = kKeyCount;
    int queueHighWater_ = 0;
    std::uint32_t droppedNoteOns_ = 0;
};

}  // namespace virela

#include "engine/notes/NoteInput.h"

#include <algorithm>
#include <cmath>

#include "dsp/Math.h"

namespace virela {
namespace {

using Kind = EngineEvent::Kind;

constexpr int kNoOffset = -1;
constexpr int kSweepsPerBlock = 96;

template <typename Visit>
void forEachKeyIn(std::bitset<kKeyCount> keys, Visit visit) {
    if (keys.none()) return;
    for (int key = 0; key < kKeyCount; ++key)
        if (keys[key]) visit(key);
}

}  // namespace

NoteInput::NoteInput() {
    keyChannels_.fill(kAnyChannel);
    lastOffset_.fill(kNoOffset);
}

void NoteInput::configure(VoiceMode mode, int voiceSlots) {
    mode_ = mode;
    router_.setMonoMode(mode == VoiceMode::Legato);
    router_.setVoiceCount(voiceSlots);
    queue_.clearEvents();
    queuePedal();
}

void NoteInput::setExpressionMode(bool enabled) {
    if (enabled == expression_.enabled()) return;
    releaseAllKeys();
    dropped_.reset();
    expression_.switchMode(enabled);
}

void NoteInput::noteOn(int channel, int key, float velocity, int noteId, float bendRangeSemitones) {
    if (key < 0 || key >= kKeyCount || std::isnan(velocity)) return;
    if (queue_.size() >= kNoteOnBudget) {
        if (!expression_.enabled() && !held_[key]) dropped_[key] = true;
        ++droppedNoteOns_;
        return;
    }
    channel = std::max(channel, 0);
    const std::optional<int> played =
        expression_.enabled() ? expression_.startNote(channel, key, noteId, bendRangeSemitones) : key;
    if (played) press(std::min(channel, kMidiChannelCount - 1), *played, clamp01(velocity));
}

void NoteInput::press(int channel, int key, float velocity) {
    dropped_[key] = false;
    held_[key] = played_[key] = true;
    keyChannels_[key] = static_cast<std::int8_t>(channel);
    keys_[key] = {velocity, ++noteOrder_};

    const std::optional<int> offset = placeNoteOn(key);
    if (!offset) return;
    noteStarted_ = true;
    firstKey_ |= !sustain_ && held_.count() == 1;
    queueNoteOn(key, *offset, velocity);
}

// A note never starts before an earlier event of its key, and starts a sample after a release, which would otherwise
// be dispatched after it.
std::optional<int> NoteInput::placeNoteOn(int key) {
    const int offset = std::max<int>(lastOffset_[key], 0) + (releasedInBlock_[key] ? 1 : 0);
    if (offset >= kBlockSize) {
        deferred_[key] = true;
        return std::nullopt;
    }
    lastOffset_[key] = static_cast<std::int8_t>(offset);
    releasedInBlock_[key] = false;
    return offset;
}

bool NoteInput::queueNoteOn(int key, int offset, float velocity) {
    return queue_.pushEvent({Kind::NoteOn, key, offset, static_cast<float>(expression_.remapNote(key)), velocity});
}

// A key that was pressed silently stays silent.
bool NoteInput::queueHeldKey(int key) { return queueNoteOn(key, 0, keys_[key].velocity); }

void NoteInput::queueRelease(int key) {
    lastOffset_[key] = std::max<std::int8_t>(lastOffset_[key], 0);
    releasedInBlock_[key] = true;
    pendingRelease_[key] = !queue_.pushEvent({Kind::NoteOff, key, lastOffset_[key]});
}

void NoteInput::queuePedal() {
    pedalPending_ = !queue_.pushEvent({.kind = Kind::Sustain, .value = sustain_ ? 1.0f : 0.0f});
}

// Hands over the key itself or, in expression mode, the virtual key of each matching note, which is thereby released.
template <typename Action>
void NoteInput::forEachNote(int channel, int key, Action action) {
    if (key >= kKeyCount) return;
    if (!expression_.enabled()) return action(key);
    for (int each = 0; each < kMidiChannelCount; ++each) {
        if (channel >= 0 && each != channel) continue;
        if (const std::optional<int> virtualKey = expression_.releaseNote(each, key)) action(*virtualKey);
    }
}

void NoteInput::noteOff(int channel, int key) {
    if (key < 0) return releaseAllKeys();
    forEachNote(channel, key, [this](int each) { endNote(each); });
}

// In mono mode, letting go of the newest key plays the one before it again.
void NoteInput::endNote(int key) {
    const bool wasNewest = newestOf(held_, noteOrder_) == key;
    releaseKey(key);
    const std::optional<int> earlier = newestOf(held_, noteOrder_);
    if (mode_ != VoiceMode::Mono || sustain_ || !earlier) return;

    // A note of this key that is still queued would take the one voice from the held key, only to end at once.
    queue_.removeNoteOns(key);
    if (wasNewest) soundAgain(*earlier);
}

// The key that gets the mono voice back counts as the newest, so that nothing plays it again while it sounds.
void NoteInput::soundAgain(int key) {
    if (queue_.size() < kNoteOnBudget && queueNoteOn(key, 0, keys_[key].velocity)) keys_[key].order = ++noteOrder_;
}

void NoteInput::releaseKey(int key) {
    letGo(key);
    if (dropped_[key])
        dropped_[key] = false;
    else
        queueRelease(key);
}

void NoteInput::releaseAllKeys() {
    expression_.releaseAllVirtualKeys();
    forEachKeyIn(held_, [this](int key) { releaseKey(key); });
}

void NoteInput::letGo(int key) {
    held_[key] = deferred_[key] = false;
    keyChannels_[key] = kAnyChannel;
}

VoiceSet NoteInput::noteChoke(int channel, int key) {
    VoiceSet choked;
    if (key < 0) {
        silence();
        return choked.set();
    }
    forEachNote(channel, key, [&](int each) {
        letGo(each);
        queue_.removeNoteOns(each);
        choked |= router_.choke(each);
    });
    return choked;
}

void NoteInput::silence() {
    expression_.releaseAllVirtualKeys();
    forEachKeyIn(held_, [this](int key) { letGo(key); });
    queueHighWater_ = std::max(queueHighWater_, queue_.size());
    queue_.clearEvents();
    pendingRelease_.reset();
    pedalPending_ = false;
    router_.chokeAll(sustain_);
}

void NoteInput::setSustainPedal(bool down) {
    sustain_ = down;
    queuePedal();
    if (!down) returnToHeldKey();
}

// In mono mode the pedal held the newest note; once it lifts, the newest key still down sounds again, as it would have
// when that note was let go.
void NoteInput::returnToHeldKey() {
    if (mode_ != VoiceMode::Mono) return;
    const std::optional<int> held = newestOf(held_, noteOrder_);
    if (held && held != newestOf(played_, noteOrder_)) soundAgain(*held);
}

void NoteInput::allNotesOff() {
    releaseAllKeys();
    if (sustain_) setSustainPedal(false);
    expression_.setGlobalBend(0.0f);
}

void NoteInput::allSoundOff() {
    sustain_ = false;
    silence();
    expression_.resetExpression();
    expression_.setGlobalBend(0.0f);
}

void NoteInput::releaseStuck(int key) {
    queueRelease(key);
    queuePedal();
}

void NoteInput::processBlock() {
    if (mode_ == VoiceMode::Poly && held_.any()) refillVoices();
    refillOrder_ = noteOrder_;
    sweepReleases();
    router_.processBlock(queue_);

    queueHighWater_ = std::max(queueHighWater_, queue_.size());
    queue_.clearEvents();
    lastOffset_.fill(kNoOffset);
    releasedInBlock_.reset();
    flushPendingReleases();
    queueDeferredNoteOns();
}

std::optional<int> NoteInput::newestOf(const KeySet& keys, std::uint64_t latestOrder) const {
    std::optional<int> newest;
    forEachKeyIn(keys, [&](int key) {
        if (keys_[key].order <= latestOrder && (!newest || keys_[key].order > keys_[*newest].order)) newest = key;
    });
    return newest;
}

// Held keys whose voices were stolen get one back as soon as one is free, the newest first.
void NoteInput::refillVoices() {
    KeySet waiting = held_;
    waiting[0] = false;
    int freeVoices = 0;
    for (int i = 0; i < router_.voiceCount(); ++i) {
        const int key = router_.voice(i).key();
        waiting[key] = false;
        freeVoices += key == 0;
    }
    for (; freeVoices > 0; --freeVoices) {
        const std::optional<int> key = newestOf(waiting, refillOrder_);
        if (!key || !queueHeldKey(*key)) return;
        waiting[*key] = false;
    }
}

// Once every key is up, each key that was ever played is released again, in case one of the releases went missing.
void NoteInput::sweepReleases() {
    if (held_.any()) sweepPosition_ = 1;
    if (held_.any() || sustain_) return;
    for (int swept = 0; sweepPosition_ < kKeyCount && swept < kSweepsPerBlock; ++sweepPosition_) {
        if (!played_[sweepPosition_] || lastOffset_[sweepPosition_] > 0) continue;
        if (!queue_.pushEvent({Kind::NoteOff, sweepPosition_})) return;
        ++swept;
    }
}

void NoteInput::flushPendingReleases() {
    forEachKeyIn(pendingRelease_, [this](int key) { queueRelease(key); });
    if (pedalPending_) queuePedal();
}

void NoteInput::queueDeferredNoteOns() {
    forEachKeyIn(deferred_, [this](int key) {
        deferred_[key] = !queueHeldKey(key);
        keys_[key].order = ++noteOrder_;
    });
}

}  // namespace virela

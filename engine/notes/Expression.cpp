/*
 * Gives each played note a virtual key and steers channel messages to the right entry of the
 * expression table. startNote claims a key and seeds its note with what the channel last sent;
 * later bend, pressure and slide update both the channel's memory and the note it started last.
 * Releases stamp keys from a growing counter, which serves to find the latest note of a key and to
 * pick the virtual key to reuse.
 */
#include "engine/notes/Expression.h"

#include <algorithm>
#include <cmath>

#include "dsp/Math.h"

namespace virela {
namespace {

constexpr int kMasterChannel = 0;
constexpr int kFirstVirtualKey = 1;  // the note router takes key 0 for a free voice
constexpr double kLargestTuningSemitones = 120.0;

constexpr bool isChannel(int channel) { return channel >= 0 && channel < kMidiChannelCount; }

// The first virtual key of the highest rank among those that have one.
template <typename RankOf>
std::optional<int> bestVirtualKey(RankOf rankOf) {
    std::optional<int> best;
    std::optional<std::uint64_t> bestRank;
    for (int key = kFirstVirtualKey; key < kKeyCount; ++key) {
        const std::optional<std::uint64_t> rank = rankOf(key);
        // An empty optional compares below any value, so a key without a rank never wins. On a tie
        // the lower key stays: at first all stamps are 0, and the first note gets key 1.
        if (rank <= bestRank) continue;
        best = key;
        bestRank = rank;
    }
    return best;
}

std::optional<std::uint64_t> rankIf(bool qualifies, std::uint64_t rank) {
    return qualifies ? std::optional(rank) : std::nullopt;
}

}  // namespace

void Expression::setGlobalBend(float bend) { globalBend_ = std::clamp(bend, -1.0f, 1.0f); }

void Expression::pitchBend(int channel, float bend, float rangeSemitones) {
    // The channel keeps the bend as -1..1 while the note gets semitones: 0.5 with a range of 48
    // becomes 24.
    channels_[channel].bend = bend;
    if (NoteExpression* note = currentNote(channel)) note->bend = bend * rangeSemitones;
}

void Expression::channelPressure(int channel, float pressure) {
    if (channel != kMasterChannel) {
        channels_[channel].pressure = pressure;
        if (NoteExpression* note = currentNote(channel)) note->pressure = pressure;
        return;
    }
    // Marks the notes held now; startNote marks later ones through masterPressureActive_. A
    // released note keeps the mark it had.
    table_.masterPressure = pressure;
    masterPressureActive_ = true;
    for (int key = kFirstVirtualKey; key < kKeyCount; ++key)
        table_.notes[key].usesMasterPressure |= virtualKeys_[key].held;
}

void Expression::slide(int channel, float slide) {
    channels_[channel].slide = slide;
    if (NoteExpression* note = currentNote(channel)) note->slide = slide;
}

void Expression::polyPressure(int channel, int key, float pressure) {
    if (const std::optional<int> found = findPlayed(channel, key)) table_.notes[*found].pressure = pressure;
}

void Expression::noteExpression(int noteId, int channel, int key, NoteExpressionId id, double value) {
    const std::optional<int> found = findVirtualKey(noteId, channel, key);
    // NaN would come through the clamps below unchanged.
    if (!found || !std::isfinite(value)) return;
    NoteExpression& note = table_.notes[*found];
    switch (id) {
        case NoteExpressionId::Tuning:
            note.bend = static_cast<float>(std::clamp(value, -kLargestTuningSemitones, kLargestTuningSemitones));
            break;
        // Maps 0..1 to the slide's -1..1, so 0.75 becomes 0.5.
        case NoteExpressionId::Brightness: note.slide = static_cast<float>(2.0 * clamp01(value) - 1.0); break;
        case NoteExpressionId::Pressure: note.pressure = static_cast<float>(clamp01(value)); break;
    }
}

void Expression::resetExpression() {
    channels_ = {};
    table_.masterPressure.reset();
    masterPressureActive_ = false;
    for (NoteExpression& note : table_.notes) note.usesMasterPressure = false;
}

void Expression::switchMode(bool enabled) {
    // The stamps survive, as releaseCounter_ does, so the order of reuse carries on across the
    // switch.
    for (VirtualKey& key : virtualKeys_) key = {.releaseStamp = key.releaseStamp};
    for (NoteExpression& note : table_.notes) note = {.noteCount = note.noteCount};
    currentKey_ = {};
    resetExpression();
    table_.enabled = enabled;
    ++table_.modeSwitches;
}

std::optional<int> Expression::startNote(int channel, int key, int noteId, float bendRangeSemitones) {
    if (!isChannel(channel)) return std::nullopt;
    // A key struck again while held on its channel keeps its virtual key, so one release ends it.
    // With all virtual keys held, a new note is refused.
    std::optional<int> taken = findHeld(channel, key);
    if (!taken) taken = longestUnused();
    if (!taken) return std::nullopt;

    virtualKeys_[*taken] = {true, key, noteId, virtualKeys_[*taken].releaseStamp};
    // The master channel's bend and pressure reach a note by other ways.
    const Channel state = channel == kMasterChannel ? Channel{} : channels_[channel];
    NoteExpression& note = table_.notes[*taken];
    // The old noteCount is read before the assignment replaces the note; it wraps from 255 to 0.
    note = {.channel = channel,
            .noteCount = static_cast<std::uint8_t>(note.noteCount + 1),
            .bend = state.bend * bendRangeSemitones,
            .slide = state.slide,
            .pressure = state.pressure,
            .usesMasterPressure = masterPressureActive_};
    if (channel != kMasterChannel) currentKey_[channel] = *taken;
    return taken;
}

std::optional<int> Expression::releaseNote(int channel, int key) {
    const std::optional<int> found = findHeld(channel, key);
    if (!found) return std::nullopt;
    stampRelease(virtualKeys_[*found]);
    // Must follow the stamp, or the released note would still count as held and its pressure would
    // never end.
    onVirtualKeyReleased(channel);
    return found;
}

void Expression::releaseAllVirtualKeys() {
    for (VirtualKey& key : virtualKeys_)
        if (key.held) stampRelease(key);
    masterPressureActive_ = false;
    for (Channel& channel : channels_) channel.pressure.reset();
}

void Expression::stampRelease(VirtualKey& key) {
    key.held = false;
    // Counts up first, so a released key ranks above the 0 of one never used.
    key.releaseStamp = ++releaseCounter_;
}

// Pressure ends with the last note that it belongs to.
void Expression::onVirtualKeyReleased(int channel) {
    bool anyHeld = false, heldOnChannel = false;
    for (int key = kFirstVirtualKey; key < kKeyCount; ++key) {
        anyHeld |= virtualKeys_[key].held;
        heldOnChannel |= virtualKeys_[key].held && table_.notes[key].channel == channel;
    }
    // table_.masterPressure keeps its value for marked notes that still ring; only new notes start
    // without it.
    if (!anyHeld) masterPressureActive_ = false;
    if (!heldOnChannel) channels_[channel].pressure.reset();
}

std::optional<int> Expression::findVirtualKey(int noteId, int channel, int key) const {
    // A negative id matches nothing, which leaves the search to channel and key.
    const std::optional<int> byId = bestVirtualKey(
        [&](int i) { return rankIf(noteId >= 0 && virtualKeys_[i].noteId == noteId, virtualKeys_[i].rank()); });
    return byId ? byId : findPlayed(channel, key);
}

std::optional<int> Expression::findPlayed(int channel, int key) const {
    if (!isChannel(channel)) return std::nullopt;
    // Released notes match too, so expression still reaches a ringing one, but a held note
    // outranks them.
    return bestVirtualKey([&](int i) {
        return rankIf(table_.notes[i].channel == channel && virtualKeys_[i].playedKey == key, virtualKeys_[i].rank());
    });
}

std::optional<int> Expression::findHeld(int channel, int key) const {
    const std::optional<int> played = findPlayed(channel, key);
    return played && virtualKeys_[*played].held ? played : std::nullopt;
}

// A released note still rings with its expression, so its virtual key is taken again as late as possible.
std::optional<int> Expression::longestUnused() const {
    // With the counter at 10, stamps 3 and 8 rank 7 and 2, so the key stamped 3 is taken.
    return bestVirtualKey(
        [&](int i) { return rankIf(!virtualKeys_[i].held, releaseCounter_ - virtualKeys_[i].releaseStamp); });
}

NoteExpression* Expression::currentNote(int channel) {
    NoteExpression& note = table_.notes[currentKey_[channel]];
    // The virtual key may since have gone to a note on another channel, which this one must not
    // alter.
    return note.channel == channel ? &note : nullptr;
}

}  // namespace virela

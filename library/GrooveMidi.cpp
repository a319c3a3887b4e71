/*
 * Turns the bytes of a MIDI file into a groove table in two stages. readSong walks the chunks and
 * lets one TrackReader for each track append to a shared note list, timed in ticks; toGroove then
 * converts ticks to beats and merges nearly simultaneous notes into one entry. The list must be
 * sorted by start in between, because the merging and the bar count both rely on that order. A
 * failed check throws a Refusal, which parseGrooveMidi turns into the result's word.
 */
#include "library/GrooveMidi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace virela {
namespace {

constexpr float kShortestNoteBeats = 1.0f / 64.0f;
constexpr float kChordSpreadBeats = 0.010416667f;  // 1/96

constexpr unsigned kHighBit = 0x80;
constexpr unsigned kNoteOff = 0x80;
constexpr unsigned kNoteOn = 0x90;
constexpr unsigned kProgramChange = 0xC0;
constexpr unsigned kChannelPressure = 0xD0;
constexpr unsigned kSysex = 0xF0;
constexpr unsigned kSysexContinued = 0xF7;
constexpr unsigned kMeta = 0xFF;
constexpr unsigned kEndOfTrack = 0x2F;

// Ends the reading from any depth. It never leaves this file.
struct Refusal {
    // A view is enough because each word thrown here is a string literal, which outlives both the
    // exception and the result.
    std::string_view word;
};

void require(bool condition, std::string_view word) {
    if (!condition) throw Refusal{word};
}

// Each read names the word to refuse with when the bytes run out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    bool atEnd() const { return rest_.empty(); }

    std::string_view take(std::size_t count, std::string_view word) {
        require(count <= rest_.size(), word);
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return taken;
    }

    // Works on a copy of the reader, so the byte stays unread.
    unsigned peek(std::string_view word) const { return Reader(rest_).bigEndian(1, word); }

    std::uint32_t bigEndian(std::size_t count, std::string_view word) {
        std::uint32_t value = 0;
        for (const char byte : take(count, word)) value = value << 8 | static_cast<unsigned char>(byte);
        return value;
    }

    // Seven bits come from each byte, high group first, and a clear high bit ends the number: 0x81
    // 0x48 gives 1 << 7 | 0x48 = 200. Four bytes hold at most 28 bits, so the value cannot
    // overflow; a fourth byte that asks for more is refused.
    std::uint32_t variableLength(std::string_view word) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = bigEndian(1, word);
            value = value << 7 | (byte & ~kHighBit);
            if (byte < kHighBit) return value;
        }
        throw Refusal{word};
    }

private:
    std::string_view rest_;
};

struct Note {
    double startTick;
    double endTick;
    std::uint8_t velocity;
};

// Reads one track's notes into a list that all tracks share.
class TrackReader {
public:
    TrackReader(std::string_view body, std::vector<Note>& notes) : in_(body), notes_(notes) {}

    // Gives the track's length in ticks.
    double read() {
        while (!in_.atEnd()) {
            tick_ += in_.variableLength("delta");
            readEvent();
        }
        // Notes still held when the track runs out end at its last tick.
        for (const auto& [key, indexes] : openNotes_)
            for (const std::size_t index : indexes) notes_[index].endTick = tick_;
        return tick_;
    }

private:
    void readEvent() {
        // A byte below 0x80 is already data of a message that reuses the last status, so it is
        // left unread for readChannelMessage.
        const unsigned status = in_.peek("track") >= kHighBit ? in_.bigEndian(1, "track") : runningStatus_;
        require(status != 0, "running status");
        // Meta and sysex events clear the running status, so a data byte right after one is
        // refused.
        runningStatus_ = status < kSysex ? status : 0;

        if (status == kMeta) {
            const unsigned type = in_.bigEndian(1, "meta");
            in_.take(in_.variableLength("meta"), "meta");
            require(type != kEndOfTrack || in_.atEnd(), "track");
        } else if (status == kSysex || status == kSysexContinued) {
            in_.take(in_.variableLength("sysex"), "sysex");
        } else {
            require(status < kSysex, "system");
            readChannelMessage(status & 0xF0, status & 0x0F);
        }
    }

    void readChannelMessage(unsigned kind, unsigned channel) {
        // Two data bytes arrive as one number, the key above the velocity: key 36 at velocity 100
        // is 0x2464. One mask then tests both high bits.
        const std::uint32_t data = in_.bigEndian(kind == kProgramChange || kind == kChannelPressure ? 1 : 2, "event");
        require((data & 0x8080) == 0, "data byte");
        if (kind != kNoteOn && kind != kNoteOff) return;

        const auto velocity = static_cast<std::uint8_t>(data);
        // Channel 9 and key 36 use the queue 0x924. Queues hold indexes into notes_, since
        // pointers would dangle when the vector grows.
        std::deque<std::size_t>& open = openNotes_[channel << 8 | data >> 8];
        // A note-on with velocity 0 counts as a note-off. A note-off closes the oldest open note
        // of its key, and one that finds none is ignored.
        if (kind == kNoteOn && velocity > 0) {
            open.push_back(notes_.size());
            notes_.push_back({tick_, tick_, velocity});
        } else if (!open.empty()) {
            notes_[open.front()].endTick = tick_;
            open.pop_front();
        }
    }

    Reader in_;
    std::vector<Note>& notes_;
    double tick_ = 0.0;
    unsigned runningStatus_ = 0;
    std::map<unsigned, std::deque<std::size_t>> openNotes_;  // by channel and key, oldest first
};

struct Song {
    std::vector<Note> notes;  // by their starts
    double lengthTicks = 0.0;
    double ticksPerBeat = 0.0;

    float beats(double ticks) const { return static_cast<float>(ticks / ticksPerBeat); }
};

Song readSong(std::string_view bytes) {
    constexpr std::size_t kSmallestFileBytes = 14;
    constexpr unsigned kTimeCodeBit = 0x8000;
    require(bytes.size() >= kSmallestFileBytes && bytes.size() <= kMaxGrooveFileBytes, "size");

    Reader file(bytes);
    require(file.take(4, "header") == "MThd", "header");
    // The header gets its own reader over its declared length, so extra bytes in it are skipped
    // and a short one is refused.
    Reader header(file.take(file.bigEndian(4, "header"), "header"));
    const unsigned format = header.bigEndian(2, "header");
    const unsigned trackCount = header.bigEndian(2, "header");
    const unsigned division = header.bigEndian(2, "header");
    require(format <= 1 && trackCount > 0, "format");
    require(division > 0 && division < kTimeCodeBit, "division");

    Song song{.ticksPerBeat = static_cast<double>(division)};
    unsigned tracksFound = 0;
    while (!file.atEnd()) {
        const std::string_view type = file.take(4, "chunk");
        const std::string_view body = file.take(file.bigEndian(4, "chunk"), "chunk");
        if (type != "MTrk") continue;
        ++tracksFound;
        song.lengthTicks = std::max(song.lengthTicks, TrackReader(body, song.notes).read());
    }
    require(tracksFound == trackCount, "tracks");
    require(!song.notes.empty(), "no notes");
    std::ranges::stable_sort(song.notes, {}, &Note::startTick);
    return song;
}

// Whole bars, and one more for a note that starts on the last bar line.
float lengthInBeats(const Song& song) {
    constexpr double kBar = GrooveData::kBeatsPerBar;
    // A length of 2.1 bars becomes 3, and no length at all still gives 1 bar. The 1e-9 keeps
    // rounding error in the divisions from turning exactly 2 bars into 3.
    double beats = kBar * std::max(std::ceil(song.lengthTicks / song.ticksPerBeat / kBar - 1e-9), 1.0);
    if (song.beats(song.notes.back().startTick) >= static_cast<float>(beats)) beats += kBar;
    require(beats <= GrooveData::kMaxBeats, "longer than sixteen bars");
    return static_cast<float>(beats);
}

GrooveData toGroove(const Song& song) {
    GrooveData groove;
    groove.name = kDefaultGrooveName;
    groove.lengthBeats = lengthInBeats(song);
    for (const Note& note : song.notes) {
        const float start = song.beats(note.startTick);
        // The distance is measured from the first note of the group, so a long run of close notes
        // does not collapse into one: starts at 0, 0.008 and 0.016 beats give entries at 0 and
        // 0.016.
        if (groove.noteCount == 0 || start - groove.noteStart[groove.noteCount - 1] >= kChordSpreadBeats) {
            require(groove.noteCount < GrooveData::kMaxNotes, "more than 256 notes");
            groove.noteStart[groove.noteCount++] = start;
        }
        const int last = groove.noteCount - 1;
        // A merged entry takes the longest length and the loudest velocity, which may come from
        // different notes. The clamp gives a note of zero length 1/64 beat.
        const float length =
            std::clamp(song.beats(note.endTick - note.startTick), kShortestNoteBeats, GrooveData::kMaxBeats);
        groove.noteLength[last] = std::max(groove.noteLength[last], length);
        groove.noteVelocity[last] = std::max(groove.noteVelocity[last], note.velocity);
    }
    require(groove.isValid(), "table");
    return groove;
}

}  // namespace

GrooveResult parseGrooveMidi(std::string_view bytes) {
    try {
        return {.groove = toGroove(readSong(bytes))};
    } catch (const Refusal& refusal) {
        return {.refusal = refusal.word};
    }
}

}  // namespace virela

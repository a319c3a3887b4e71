/*
 * Builds small MIDI files byte by byte and checks what parseGrooveMidi makes of them, then goes
 * through names, Base64 and the groove folder. The helpers nest: bytes feeds chunk, chunk feeds
 * header and song, and strikes makes a whole song. A refusal is a word in the result, empty on
 * success, so one comparison tests both the outcome and its reason. The folder test depends on its
 * order, since the later listings and reads use what the imports left on disk.
 */
#include <gtest/gtest.h>

#include "base/Base64.h"
#include "library/GrooveFiles.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Names = std::vector<std::string>;

std::string bytes(std::initializer_list<int> values) { return {values.begin(), values.end()}; }

// The length has its high byte first and uses two of its four bytes, so a body must stay below
// 65,536 bytes. The 1,200 bytes of strikes(150, 2) give 0, 0, 4, 176.
std::string chunk(const char* type, const std::string& body) {
    return type + bytes({0, 0, static_cast<int>(body.size() >> 8), static_cast<int>(body.size() & 255)}) + body;
}

std::string header(int format = 0, int tracks = 1, int division = 96) {
    return chunk("MThd", bytes({0, format, 0, tracks, division >> 8, division & 255}));
}

std::string song(const std::string& track) { return header() + chunk("MTrk", track); }

// Strikes that lie two ticks apart, each of so many keys.
std::string strikes(int count, int keys) {
    std::string track;
    // The first key of a strike waits two ticks and the others none, which puts them on one tick.
    for (int i = 0; i < count * keys; ++i) track += bytes({i % keys == 0 ? 2 : 0, 0x90, 60 + i % keys, 100});
    return song(track);
}

// At 96 ticks a beat, the second note on key 60 lasts from tick 48 to 192, hence 0.5 and 1.5. The
// delta 0x82 0x68 is 2 * 128 + 104 = 360, which puts key 38 on tick 24 + 360 = 384, beat 4.
TEST(GrooveMidi, ReadsNotesOfEveryTrackAndMergesChords) {
    const std::string melody = bytes({0,  0x90, 60,   50,                 // two notes on one key,
                                      48, 60,   60,                       // the second by running status,
                                      48, 0x80, 60,   0,                  // end in the order in which they began
                                      0,  0xC0, 5,    0,  0xF0, 1, 0xF7,  //
                                      96, 0x90, 60,   0,                  //
                                      0,  0x90, 62,   70,                 // never switched off
                                      96, 0xFF, 0x2F, 0});
    const std::string drums = bytes({0, 0x99, 36, 90, 24, 36, 0, 0x82, 0x68, 38, 10});  // the last on the bar line
    const GrooveResult result =
        parseGrooveMidi(header(1, 2) + chunk("MTrk", melody) + chunk("Xtra", "skip") + chunk("MTrk", drums));
    ASSERT_EQ(result.refusal, "");

    const GrooveData& groove = result.groove;
    std::vector<std::array<float, 3>> notes;
    for (int i = 0; i < groove.noteCount; ++i)
        notes.push_back({groove.noteStart[i], groove.noteLength[i], static_cast<float>(groove.noteVelocity[i])});
    // The strikes of both tracks at beat 0 become one, with the melody's length 1 and the drums'
    // velocity 90. The last strike has no time left in its track and gets 1/64 of a beat.
    EXPECT_EQ(notes, (std::vector<std::array<float, 3>>{{0, 1, 90}, {0.5, 1.5, 60}, {2, 1, 70}, {4, 1.0f / 64, 10}}));
    EXPECT_EQ(groove.lengthBeats, 8.0f);
    // The 300 note-ons would exceed 256, but they merge to 150 strikes: the limit counts after
    // merging.
    EXPECT_EQ(parseGrooveMidi(strikes(150, 2)).groove.noteCount, 150);
}

TEST(GrooveMidi, EveryRefusalHasItsWord) {
    const std::string note = bytes({0, 0x90, 60, 100});
    std::string forEver = note;
    // Each round adds a delta of 268,435,455 ticks; after 200 of them the sum no longer fits 32
    // bits and must still be found too long.
    for (int i = 0; i < 200; ++i) forEver += bytes({0xFF, 0xFF, 0xFF, 0x7F, 60, 0});
    // Most rows hold one fault next to otherwise valid data. The delta 0xB0 0x01 is 48 * 128 + 1 =
    // 6,145 ticks, one more than sixteen bars of 4 * 96.
    const std::pair<std::string, const char*> cases[] = {
        {"MThd", "size"},
        {song(note) + std::string(262'144, 0), "size"},
        {"RIFF" + song(note).substr(4), "header"},
        {chunk("MThd", "12345") + chunk("MTrk", note), "header"},
        {header(2) + chunk("MTrk", note), "format"},
        {header(0, 0), "format"},
        {header(0, 1, 0xE250) + chunk("MTrk", note), "division"},
        {header(0, 1, 0) + chunk("MTrk", note), "division"},
        {song(note) + "x", "chunk"},
        {song(note).substr(0, 24), "chunk"},
        {header(1, 2) + chunk("MTrk", note), "tracks"},
        {song(bytes({0x80, 0x80, 0x80, 0x80, 0})), "delta"},
        {song(note + bytes({0x80})), "delta"},
        {song(note + bytes({0})), "track"},
        {song(bytes({0, 0xFF, 0x2F, 0}) + note), "track"},
        {song(bytes({0, 60, 100})), "running status"},
        {song(note + bytes({0, 0xFF, 1, 0, 0, 60, 0})), "running status"},
        {song(bytes({0, 0xFF, 1, 5, 'a'})), "meta"},
        {song(bytes({0, 0xF7, 5, 1})), "sysex"},
        {song(bytes({0, 0xF8})), "system"},
        {song(bytes({0, 0x90, 60})), "event"},
        {song(bytes({0, 0x90, 0x80, 1})), "data byte"},
        {song(bytes({0, 0xB0, 7, 100})), "no notes"},
        {song(note + bytes({0xB0, 1, 60, 0})), "longer than sixteen bars"},
        {header(0, 1, 1) + chunk("MTrk", forEver), "longer than sixteen bars"},
        {strikes(257, 1), "more than 256 notes"},
    };
    for (const auto& row : cases) {
        const GrooveResult result = parseGrooveMidi(row.first);
        EXPECT_EQ(result.refusal, row.second) << "row " << &row - cases;
        EXPECT_EQ(result.groove.noteCount, 0);
    }
}

TEST(GrooveFiles, NamesAndBase64) {
    const std::pair<const char*, const char*> names[] = {
        {" my--béat.MIDI", "MY B AT"}, {"a.mid.midi", "A MID"}, {"elevenchars x", "ELEVENCHARS"}, {"../", "GROOVE"}};
    for (const auto& [text, name] : names) EXPECT_EQ(sanitizeGrooveName(text), name);

    EXPECT_EQ(base64Decode("aGk+/w"), "hi>\xFF");
    EXPECT_EQ(base64Decode("aGk="), "hi");
    EXPECT_EQ(base64Encode("hi>\xFF"), "aGk+/w==");
    // The last text would decode to 349,528 / 4 * 3 = 262,146 bytes. The empty folder shows that
    // the text is judged before anything is written.
    for (const std::string& text : Names{"aG\nk", "aG=k", "a===", std::string(349'528, 'A')})
        EXPECT_EQ(importGroove("", "a", text).refusal, "bytes");
}

TEST(GrooveFiles, AreImportedListedAndRead) {
    const TempFolder base;
    const std::string folder = base / "Grooves";
    const std::string file = "TVRoZAAAAAYAAAABAGBNVHJrAAAADACQPGRggDwAAP8vAA";
    EXPECT_EQ(importGroove(folder, "../my beat.mid", file).groove.name.view(), "MY BEAT");
    EXPECT_EQ(base.read("Grooves/MY BEAT.mid"), base64Decode(file));

    EXPECT_EQ(importGroove(folder, "con", file).refusal, "reserved name");
    EXPECT_EQ(importGroove(folder, "my beat", "AAAA").refusal, "size");
    EXPECT_EQ(importGroove("", "a", file).refusal, "write");
    EXPECT_EQ(importGroove(base / "Grooves/MY BEAT.mid", "a", file).refusal, "write");

    // Of these four just C.MID is listed: the stem must be a cleaned name, while the extension may
    // be in capitals. Its content is not looked at until readGroove refuses it.
    for (const char* name : {"lower.mid", ".A.mid", "B.midi", "C.MID"}) base.write(std::string("Grooves/") + name, "");
    EXPECT_EQ(listGrooves(folder), (Names{"C", "MY BEAT"}));
    EXPECT_EQ(readGroove(folder, "MY BEAT").groove.noteCount, 1);
    EXPECT_EQ(readGroove(folder, "C").refusal, "size");
    EXPECT_EQ(readGroove(folder, "D").refusal, "file");
    EXPECT_EQ(readGroove(folder, "../C").refusal, "name");
}

}  // namespace
}  // namespace virela::test

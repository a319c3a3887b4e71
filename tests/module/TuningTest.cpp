/*
 * Plays single keys and compares their pitches, in cents, with what a Scala file or a MIDI tuning
 * message asks for. The project names the file without its folder or ending, so the file has to be
 * in the Tunings folder while that project loads. Equal temperament is the reference for a broken
 * file and for keys that a message leaves alone.
 */
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/module/PureTone.h"

namespace virela::test {
namespace {

using namespace hosting;

constexpr double kMiddleCHz = 261.6256;
constexpr const char* kNamesTheFile = R"({"tuningFile":"module test"})";

// A file in the Tunings folder, for as long as this lives.
struct ScalaFile {
    explicit ScalaFile(std::string_view content) {
        platform::createFolders(tuningsFolderPath());
        EXPECT_FALSE(platform::writeNewFile(path, content));
    }
    ~ScalaFile() { platform::removeEntry(path); }

    // Set before the constructor's body runs, though declared after it, so the body can already
    // write to it.
    const std::string path = platform::joinPath(tuningsFolderPath(), "module test.scl");
};

TEST(Tunings, AScalaFileSetsThePitchesAndTravelsWithTheProject) {
    std::string project;
    {
        const ScalaFile file("! a triad\njust\n3\n5/4\n701.955\n2/1\n");
        project = PureTone({}, kNamesTheFile).saveState();
    }
    // The file is gone by now, so the tuning has to come out of the saved project.
    PureTone rig;
    ASSERT_TRUE(rig.loadState(project));
    // The scale has three steps and starts at key 60, so key 63 is the octave. Key 59 is the
    // second step an octave down: 1.5 / 2 = 0.75.
    for (const auto& [key, ratio] : {std::pair{60, 1.0}, {61, 1.25}, {62, 1.5}, {63, 2.0}, {59, 0.75}})
        EXPECT_NEAR(cents(rig.pitchOf(key), kMiddleCHz * ratio), 0.0, 1.0) << "key " << key;
}

TEST(Tunings, AProjectWhoseScalaFileIsBrokenPlaysInEqualTemperament) {
    for (const std::string& content :
         {std::string("cut short\n3\n"), std::string("too many\n99999999999\n3/2\n"), std::string(4096, '\xFF')}) {
        const ScalaFile file(content);
        EXPECT_NEAR(cents(PureTone({}, kNamesTheFile).pitchOf(69), 440.0), 0.0, 1.0) << content.substr(0, 8);
    }
}

TEST(Tunings, AMidiTuningMessageRetunesEveryOctaveOfAKey) {
    // The octave form with one byte for each pitch class: A goes up by 40 cents.
    constexpr std::uint8_t kMessage[] = {0xF0, 0x7E, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F, 64, 64,  64,
                                         64,   64,   64,   64,   64,   64,   104,  64,   64, 0xF7};
    PureTone rig;
    rig.play({sysexEvent(kMessage)}, 256);
    // The byte for A is 104, and 64 means no change at one cent a step: 104 - 64 = 40.
    EXPECT_NEAR(cents(rig.pitchOf(69), 440.0), 40.0, 1.0);
    EXPECT_NEAR(cents(rig.pitchOf(81), 880.0), 40.0, 1.0);
    EXPECT_NEAR(cents(rig.pitchOf(60), kMiddleCHz), 0.0, 1.0);
}

}  // namespace
}  // namespace virela::test

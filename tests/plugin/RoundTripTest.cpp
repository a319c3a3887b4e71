/*
 * Builds sounds by seeded random edits, saves them, loads the result into another rig or the same
 * one, and compares what comes back. makeRandomSound and playPhrase give two rigs the same sound
 * and the same notes, so blobs, live values and rendered samples can be compared directly. Later
 * tests pin the order and number format of the saved JSON, and when a sample file is read again.
 * The last test runs the same edits, undos and loads against a second thread that keeps processing
 * audio.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <thread>

#include "plugin/undo/StateComparison.h"
#include "tests/plugin/CoreRig.h"
#include "tests/support/SavedData.h"
#include "tests/support/Signal.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

// The seed alone decides the edits, so two calls with one seed build the same sound. Every tenth
// edit also automates the fold, from 1.5 at edit 0 to 6.5 at edit 50.
void makeRandomSound(CoreRig& rig, unsigned seed) {
    std::mt19937 random(seed);
    for (int edit = 0; edit < 60; ++edit) {
        editAtRandom(rig, random);
        if (edit % 10 == 0) rig.flush({automation(kParamFold, 1.5 + edit / 10.0)});
    }
}

// Activates the rig itself, so a test of inactive editing must save and compare before it calls
// this. Key 67 gets no note-off and still sounds when the block ends.
std::vector<float> playPhrase(CoreRig& rig) {
    rig.activate();
    return rig.process(24000, {hosting::noteOnEvent(60, 0.8), hosting::atFrame(6000, hosting::noteOnEvent(67, 0.6)),
                               hosting::atFrame(18000, hosting::noteOffEvent(60))});
}

TEST(RoundTrip, SoundsEditedWhileInactiveComeBackWithTheSameBytesAndTheSameAudio) {
    int audible = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        CoreRig original, restored;
        makeRandomSound(original, seed);
        const std::string saved = original.save();
        ASSERT_TRUE(restored.load(saved));
        EXPECT_TRUE(restored.save() == saved);
        EXPECT_EQ(liveValues(restored.engine()), liveValues(original.engine()));
        for (const int side : {kSideA, kSideB}) EXPECT_EQ(restored.side(side).value, original.side(side).value);

        const std::vector<float> expected = playPhrase(original);
        // Exact float equality: a value that came back even slightly rounded could show up here.
        EXPECT_TRUE(playPhrase(restored) == expected);
        audible += rms(expected) > 1e-4;
    }
    // Two silent renders would also match, so at least nine of the twelve seeds must exceed an RMS
    // of 1e-4.
    EXPECT_GE(audible, 9);
}

TEST(RoundTrip, SoundsEditedAndAutomatedWhilePlayingComeBackToo) {
    for (unsigned seed = 20; seed < 26; ++seed) {
        SCOPED_TRACE(seed);
        CoreRig original, restored;
        original.activate();
        std::mt19937 random(seed);
        for (int edit = 0; edit < 40; ++edit) {
            editAtRandom(original, random);
            original.process(128, {automation(kParamCutoffA, 300.0 + 100.0 * edit)});
        }
        const std::string saved = original.save();
        // The load lands on a rig that is already active, and a block runs before the second save,
        // so the loaded values must also survive processing.
        restored.activate();
        ASSERT_TRUE(restored.load(saved));
        restored.process(512);
        EXPECT_TRUE(stateBlobsEqual(restored.save(), saved));
    }
}

TEST(RoundTrip, AHostsDecimalCommaChangesNothing) {
    const auto saveSound = [] {
        CoreRig rig;
        makeRandomSound(rig, 3);
        return rig.save();
    };
    // Taken before the locale changes, as the reference for the second save.
    const std::string expected = saveSound();

    const TempFolder folder;
    ASSERT_TRUE(useDecimalCommaLocale(folder.path()));
    // Proves that the locale took hold; without it the comparisons below would pass with a decimal
    // point and show nothing.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_TRUE(saveSound() == expected);
    CoreRig restored;
    EXPECT_TRUE(restored.load(expected));
    EXPECT_TRUE(restored.save() == expected);
    // The locale belongs to the whole process, so later tests would inherit the comma. The checks
    // since the switch are EXPECTs, which carry on after a failure and still reach this reset.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(RoundTrip, ThePagesOwnMembersKeepTheirOrderAndTheirSpareSteps) {
    CoreRig rig;
    rig.core().state.storeUiState(
        parseJson(R"({"zebra":[1,{"a":null}],"ratioSeq":{"steps":[0.3,0.9,0.7],"snap":true}})"));
    // Two live steps meet the page's three: 0.3 and 0.5 replace the first two, and the spare 0.7
    // stays.
    rig.engine().editLaneSteps(kRatioLane, std::array{0.3f, 0.5f});
    rig.engine().setLfoEnabled(1, false);

    const std::string text = rig.core().state.buildStateJson();
    EXPECT_TRUE(text.starts_with(R"({"zebra":[1,{"a":null}],"ratioSeq":{"steps":[0.3,0.5,0.7],"snap":true,)")) << text;
    // LFO index 1 is the member lfo2, and the LFO that nobody touched gets no member.
    EXPECT_EQ(jsonMember(rig.stateJson().get(), "lfo1"), nullptr);
    EXPECT_EQ(printJson(jsonMember(rig.stateJson().get(), "lfo2")),
              R"({"enabled":false,"rate":0.35,"phase":0.25,"delay":0,"slew":1,"pattern":4,"mode":1})");
    // 0.3f is 0.30000001192092896 as a double, so the short number in steps is joined by the full
    // one, as text, in __exact.
    EXPECT_EQ(
        printJson(jsonMember(jsonMember(rig.stateJson().get(), "seqLive"), "lane0")),
        R"({"editBroke":false,"steps":[0.3,0.5],"ties":[0,0],"__exact":{"steps":["0.30000001192092896","0.5"]}})");
}

TEST(RoundTrip, WithoutAUiStateTheMembersStandInTheirFixedOrder) {
    // Puts a space after each key, so the expected strings end in one too.
    const auto keysOf = [](const cJSON* object) {
        std::string keys;
        for (const cJSON* member : JsonItems(object)) keys.append(member->string).append(" ");
        return keys;
    };
    CoreRig rig;
    rig.core().state.replaceUiState("");
    rig.engine().lanes().storeSeqFreeRate(kRatioLane, 0.3f);

    const JsonPtr first = rig.stateJson();
    EXPECT_EQ(keysOf(first.get()),
              "windowWidth windowHeight windowChosen tuningFile snapshotADsp snapshotBDsp morphAuthority envFeel "
              "motionCables lfoShapes filterLockA filterLockB glideMode ratioLocked selectedDegrees ratioSeq seqLane1 "
              "seqLive ");
    EXPECT_EQ(keysOf(jsonMember(first.get(), "ratioSeq")),
              "enabled runMode freeRate syncDiv triggerKey delayDiv delayMul __exact steps ties stepCount mode "
              "rankEncoded absDegrees ");
    // After a load the page's stored order leads, so __exact moves from before steps to the end.
    ASSERT_TRUE(rig.load(rig.save()));
    EXPECT_TRUE(keysOf(jsonMember(rig.stateJson().get(), "ratioSeq")).ends_with("absDegrees __exact "));
}

TEST(RoundTrip, OnlyAPatchReadsTheSampleAgainAndProjectsWithoutOneKeepIt) {
    const TempFolder folder;
    const std::string path = folder.write("saw.wav", sawWavFile(1000));
    CoreRig rig;
    const std::string withoutSample = rig.save();
    rig.engine().samples().loadSample(path);
    const std::string withSample = rig.save();

    CoreRig other;
    ASSERT_TRUE(other.load(withSample));
    EXPECT_EQ(other.engine().samples().status(), SampleStatus::Loaded);

    // From here on any fresh read of the file fails, so a status of Loaded proves that the sample
    // in memory was kept.
    folder.write("saw.wav", "spoiled");
    for (const std::string& state : {withSample, withoutSample}) {
        ASSERT_TRUE(other.load(state));
        EXPECT_EQ(other.engine().samples().status(), SampleStatus::Loaded);
        EXPECT_EQ(other.engine().samples().path(), path);
    }
    // The same path as before, but through a patch: the spoiled file is read and the sample goes
    // Missing.
    other.loadPatch(patchWith({{"samplePath", printJson(jsonMember(rig.stateJson().get(), "samplePath"))}}));
    EXPECT_EQ(other.engine().samples().status(), SampleStatus::Missing);
}

TEST(Threads, EditsUndoAndLoadsRunBesideAudioAutomationAndMidi) {
    CoreRig rig;
    rig.activate();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // The value runs from 0 to 127 and wraps, which keeps it a valid MIDI data byte and the
        // automation below 1. Even values start the note and odd ones end it.
        for (std::uint8_t value = 0; !done; value = (value + 1) % 128) {
            const hosting::Event note = value % 2 ? hosting::noteOffEvent(60) : hosting::noteOnEvent(60, 0.7);
            EXPECT_TRUE(allFinite(rig.process(
                96, {note, automation(kParamNoise, value / 128.0), hosting::midiEvent({0xB0, 74, value})})));
        }
    });

    std::mt19937 random(2);
    for (int round = 0; round < 12; ++round) {
        const std::string saved = rig.save();
        for (int edit = 0; edit < 6; ++edit) editAtRandom(rig, random);
        // Controller 74 arrives in every block, so learning is armed while the audio thread feeds
        // it.
        rig.core().midiLearn.arm(kParamDriveA);
        rig.loadPatch(patchWith({{"crossfader", "0.5"}}));
        rig.core().pushSnapshotParams();
        EXPECT_TRUE(rig.undo().undoRedo(UndoHistory::Step::Undo));
        EXPECT_TRUE(rig.load(saved));
    }
    // Must come before the join, since the audio loop ends only on this flag.
    done = true;
    audio.join();
}

}  // namespace
}  // namespace virela::test

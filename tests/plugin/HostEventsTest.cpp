/*
 * Sends host parameter events and MIDI into a rig and checks both the state that results and the
 * events that come back. Most checks go through heard(), which turns the output of the latest
 * process() or flush() into text. Since each of those calls clears the output first, the order of
 * calls and checks matters. Without audio no time passes for gestures, so the flush tests differ
 * from those that process blocks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/NumberText.h"
#include "tests/plugin/CoreRig.h"

namespace virela::test {
namespace {

using hosting::midiEvent;
using hosting::paramEvent;

// The plug-in's last output events, such as "begin fold, fold 0.5, end fold". A value not to be recorded is bracketed.
std::string heard(const CoreRig& rig) {
    std::string text;
    for (const hosting::Event& event : rig.output.events()) {
        if (!text.empty()) text += ", ";
        // Gesture and value events both start with the header and the parameter id, so the gesture
        // view gives the id of either kind.
        const std::string key = paramKeys[event.gesture.param_id];
        if (event.header.type != CLAP_EVENT_PARAM_VALUE) {
            text += (event.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin " : "end ") + key;
        } else {
            const std::string value = key + " " + formatGeneral(event.value.value, 3);
            // The flags are compared as a whole, so a value with further flags set is shown
            // without brackets.
            text += event.header.flags == CLAP_EVENT_DONT_RECORD ? "(" + value + ")" : value;
        }
    }
    return text;
}

TEST(Gestures, OneLastsWhileThePageHoldsItAndFor25MsAfterTheLastEdit) {
    CoreRig rig;
    rig.activate();
    rig.undo().beginHold();
    rig.turnKnob(kParamNoise, 0.25);
    // 4096 frames are about 85 ms, far beyond the 25 ms, yet no end is sent because the page still
    // holds the knob. The host's 0.9 does not show up in the output either.
    rig.process(4096, {automation(kParamNoise, 0.9)});
    EXPECT_EQ(heard(rig), "begin noise, noise 0.25");

    rig.turnKnob(kParamNoise, 0.5);
    rig.undo().endHold();
    // 25 ms are 1200 frames at 48 kHz. Blocks of 512 end at 512, 1024 and 1536, so the end of the
    // gesture falls into the third.
    for (const char* expected : {"noise 0.5", "", "end noise", ""}) {
        rig.process(512);
        EXPECT_EQ(heard(rig), expected);
    }
}

TEST(Gestures, WithoutAudioAFlushEndsThoseThatAreNoLongerHeld) {
    CoreRig rig;
    rig.gesture([&] {
        rig.turnKnob(kParamNoise, 0.25);
        rig.flush();
        EXPECT_EQ(heard(rig), "begin noise, noise 0.25");
    });
    // No wait applies here: the first flush after the release ends the gesture.
    rig.flush();
    EXPECT_EQ(heard(rig), "end noise");
}

TEST(HostValues, RetiredUnknownAndEchoedValuesChangeNothing) {
    CoreRig rig;
    // With the type already at 2, the host's 1 below is an echo and leaves it alone, while on a
    // new instance the same value comes back as 0.5.
    rig.engine().setParam(kParamOscType, 2);
    const std::string before = rig.save();
    // A save writes 303 values, so 303 is the first id past the last parameter. The cutoff is
    // rounded to float, as a host may return it, and must still count as the value already held.
    rig.flush({paramEvent(kParamModRatioStart, 1), paramEvent(kParamModSrcRatio, 1), paramEvent(kParamMod2Way, 1),
               paramEvent(303, 1), paramEvent(CLAP_INVALID_ID, 1), paramEvent(kParamGain, NAN),
               paramEvent(kParamOscType, 1),
               paramEvent(kParamCutoffA, static_cast<float>(paramToNormalized(kParamCutoffA, 4500.0)))});
    EXPECT_TRUE(rig.save() == before);
    EXPECT_EQ(heard(rig), "");
}

TEST(HostValues, TheHostIsToldWhenItsValueHadAnotherResult) {
    CoreRig rig;
    rig.flush({paramEvent(kParamOscType, 1), automation(kParamFoldType, 1), paramEvent(kParamLpg, 0.7),
               paramEvent(kParamGain, 3)});
    // Only the two parameters that ended up elsewhere are reported. Lpg is rounded from 0.7 to 1
    // and gain is limited from 3 to 1, which is 2.0 in plain units, and neither is sent back.
    EXPECT_EQ(heard(rig), "foldChar 0.5, oscType 0.5");
    EXPECT_EQ(rig.param(kParamLpg), 1.0);
    EXPECT_EQ(rig.side(kSideA).value[kParamGain], 2.0);
    EXPECT_EQ(rig.side(kSideA).value[kParamFoldChar], 0.5);
    EXPECT_EQ(rig.core().uiFeed.hostChanges[kParamGain].take(), 1.0);
}

TEST(HostValues, ThePageIsSentTheSideValuesThatAutomationChanged) {
    CoreRig rig;
    rig.activate();
    // Drops requests left over from the set-up, so that the one found below comes from this block.
    rig.host.callbackWanted.clear();
    rig.process(64, {automation(kParamNoise, 0.5), automation(kParamVoiceCount, 3)});
    EXPECT_TRUE(rig.host.callbackWanted.take());
    rig.core().pushSnapshotParams();
    // The voice count was automated too, but is not sent as a side value.
    EXPECT_EQ(rig.pushedSideValues, (std::vector{std::tuple{kSideA, int{kParamNoise}, 0.5}}));

    // Without an editor they are dropped, or the host would be asked for a callback for ever.
    rig.core().page = nullptr;
    rig.process(64, {automation(kParamNoise, 0.25)});
    rig.core().pushSnapshotParams();
    rig.host.callbackWanted.clear();
    rig.process(64);
    EXPECT_FALSE(rig.host.callbackWanted.take());
}

TEST(Midi, ControllersMoveTheirParametersAndLearnOnce) {
    CoreRig rig;
    rig.flush(
        {midiEvent({0xB3, 71, 127}), midiEvent({0xB0, 72, 127}), midiEvent({0xB0, 73, 127}), midiEvent({0xB1, 74, 0})});
    // The events do not come in the order of the messages. The channel makes no difference while
    // expression mode is off.
    EXPECT_EQ(heard(rig), "(cutoffA 0), (resonanceA 1), (attack 1), (release 1)");

    rig.core().midiLearn.arm(kParamOscType);
    // Controller 64 is passed over by learning, 20 takes the parameter, and 21 arrives after
    // learning has ended.
    rig.flush({midiEvent({0xB0, 64, 0}), midiEvent({0xB0, 20, 127}), midiEvent({0xB0, 21, 0})});
    EXPECT_EQ(heard(rig), "(oscType 0.5)");
    // A retired parameter cannot be learned, so controller 20 keeps moving the oscillator type.
    rig.core().midiLearn.arm(kParamModFoldEnd);
    rig.flush({midiEvent({0xB0, 20, 0})});
    EXPECT_EQ(heard(rig), "(oscType 0)");
}

TEST(Midi, InExpressionModeMemberChannelsSlideAndSetTheirOwnBendRange) {
    CoreRig rig;
    const auto sendBendRange = [&](std::uint8_t status, std::uint8_t semitones) {
        // Controllers 101 and 100 at zero select the pitch bend range, 6 sets it in semitones, and
        // 74 follows as the slide.
        rig.flush({midiEvent({status, 101, 0}), midiEvent({status, 100, 0}), midiEvent({status, 6, semitones}),
                   midiEvent({status, 74, 127})});
        return heard(rig);
    };
    EXPECT_EQ(sendBendRange(0xB1, 12), "(cutoffA 1)");
    rig.flush({paramEvent(kParamExpression, 1)});
    // 12 semitones of 96 are 0.125. The slide no longer moves the cutoff on this channel, while
    // channel 1 below still does so and has its 99 limited to the top of its own range.
    EXPECT_EQ(sendBendRange(0xB1, 12), "(exprBendRange 0.125)");
    EXPECT_EQ(sendBendRange(0xB0, 99), "(cutoffA 1), (pitchBendRange 1)");
    // Controller 99 selects another kind of parameter number, so the data entry after it must not
    // reach the bend range.
    rig.flush({midiEvent({0xB1, 99, 0}), midiEvent({0xB1, 6, 3})});
    EXPECT_EQ(heard(rig), "");
}

}  // namespace
}  // namespace virela::test

/*
 * Publishes frames and parameter changes into an editor's feed, advances the clock by a tick and
 * compares the scripts that the page is given. The feed remembers what it has sent, so many tests
 * spend a first tick on the initial state and then look at differences. A second tick that sends
 * nothing shows that the first one left nothing over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/EditorRig.h"

namespace virela::test {
namespace {

// Gives nearly every item its own value, so that a swapped or dropped field shows in the text.
TEST(Feed, TheFirstTickSendsEveryItemInThePagesForm) {
    EditorRig rig;
    FeedFrame frame;
    frame.voiceLevels = {0.5f, 0.25f};
    frame.output = {true, {0.1f, 0.2f}, {0.3f, 0.4f}};
    frame.lfoValue = {0.1f, 0.2f};
    frame.lfoPhase = {0.3f, 0.4f};
    frame.lanePosition = {1, 2, 3};
    frame.laneShown = {true, false};
    frame.laneStepCount = {2, 0};
    // Three steps are filled in but the count is 2, so 0.75 must not be sent.
    frame.laneSteps[0] = {0.5f, 1.0f, 0.75f};
    frame.keyTrackOffset = {-0.5f, 1.0f};
    // The page gets these in its own order: foldCharacter goes out seventh and noiseMix eighth, as
    // their numbers show.
    frame.knobPositions = {.cutoffA = 9,
                           .cutoffB = 10,
                           .ratio = 1,
                           .fold = 2,
                           .fm = 3,
                           .foldBias = 4,
                           .feedback = 5,
                           .shape = 6,
                           .noiseMix = 8,
                           .foldCharacter = 7};
    frame.modDisplay = {4, -1, 0.1f, 0.2f, 0.3f, 0.4f, {{{true, 1, 2, 3, 4, 5}}}};
    frame.displayVoice = {{{{0.5f, EnvelopeStage::Decay, 0.25f}}}, 60.0f, 0.8f};
    rig.feed.frames.publish(frame);
    // Changes from the host go to the page's Param call and those from the engine to ParamFromDsp.
    // The engine's go out first, although they are posted second here.
    rig.feed.hostChanges[kParamCutoffA].post(0.1);
    rig.feed.engineChanges[kParamCrossfader].post(0.5);

    // Slot 0 is filled in above, and the other 15 must be sent as zeros.
    std::string idleSlots;
    for (int slot = 1; slot < 16; ++slot) idleSlots += ",[0,0.0000,0.0000,0.0000,0.0000,0.0000]";
    const auto call = [](const std::string& name, const std::string& arguments) {
        return " if(window.virelaSet" + name + ") window.virelaSet" + name + '(' + arguments + ");";
    };
    // All these calls travel in one script. Each begins with a space, which substr removes from
    // the first. Frame values have four decimals, while parameters have up to 17 digits, so 0.1
    // appears as 0.10000000000000001.
    const std::string main =
        call("VoiceActivity", "[0.5000,0.2500,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000]").substr(1) +
        call("MTSStatus", "false") + call("LimiterState", "true") +
        call("LFOOutput", "0.1000, 0.2000, 0.3000, 0.4000") + call("LfoLinkPos", "-1.0000") +
        call("SeqStep", "1, 2, 3") + call("LineStep", "-1") +
        call("SeqState", "[{active:true,vals:[0.5000,1.0000]},{active:false,vals:[]}]") +
        call("PeakLevels", "0.1000, 0.2000, 0.3000, 0.4000") + call("KeyTrackOffset", "-0.5000, 1.0000") +
        call("ModPositions", "9.0000, 10.0000") +
        call("OscModPositions", "1.0000, 2.0000, 3.0000, 4.0000, 5.0000, 6.0000, 7.0000, 8.0000") +
        call("ModFeed",
             "{s:[4,-1],b:[0.1000,0.2000,0.3000,0.4000],c:[[1,1.0000,2.0000,3.0000,4.0000,5.0000]" + idleSlots + "]}") +
        call("EnvPlayhead",
             "{envValue:0.5000,envStage:3,envPos:0.2500,env2Value:0.0000,env2Stage:6,env2Pos:0.0000,"
             "env3Value:0.0000,env3Stage:6,env3Pos:0.0000,note:60.0000,vel:0.8000}") +
        call("ParamFromDsp", "'crossfader', 0.5") + call("Param", "'cutoffA', 0.10000000000000001");

    rig.screen.advance(0.034);
    EXPECT_EQ(rig.screen.takeScripts(),
              (std::vector<std::string>{
                  "try{if(window.virelaSetTuningData) window.virelaSetTuningData(null);}catch(e){}",
                  "try{if(window.virelaSetGardenDegrees) window.virelaSetGardenDegrees(null);}catch(e){}", main}));
    EXPECT_EQ(rig.tick(), "");
}

TEST(Feed, ASlowDriftIsSentOnceItAddsUp) {
    EditorRig rig;
    rig.tick();
    FeedFrame frame;
    for (const bool sent : {false, false, true, false}) {
        frame.keyTrackOffset[0] += 0.00004f;
        rig.feed.frames.publish(frame);
        EXPECT_EQ(rig.tick(),
                  sent ? " if(window.virelaSetKeyTrackOffset) window.virelaSetKeyTrackOffset(0.0001, 0.0000);" : "");
    }
}

TEST(Feed, TuningAndDegreesFollowTheirGenerations) {
    EditorRig rig;
    rig.tick();
    FeedFrame frame;
    frame.tuning.source = TuningSource::Local;
    ScaleRecord& scale = frame.tuning.scale;
    scale.interval = {1.0, 1.5};
    scale.label[0] = "1/1";
    scale.label[1] = "G\"4";
    scale.count = scale.mapSize = 2;
    scale.name = "it's é";
    // The new generation numbers are what makes the feed send the tuning and the degrees. They
    // stay the same afterwards, so the last tick sends nothing.
    frame.tuningGeneration = frame.selectedRatiosGeneration = 1;
    frame.selectedRatios = {{1.5}, {701.955}, 1, 2.0};
    rig.feed.frames.publish(frame);

    // The name may hold quotes and accents, so it travels percent-encoded: the apostrophe as %27
    // and é as its two UTF-8 bytes. The source is the same name behind an encoded file prefix.
    const std::string scripts = rig.tick();
    EXPECT_TRUE(contains(scripts,
                         "({intervals:[1.000000000000,1.500000000000],labels:[\"1/1\",\"4\"],period:2.000000000000,"
                         "scaleSize:2,name:decodeURIComponent('it%27s%20%C3%A9'),"
                         "source:decodeURIComponent('file%3Ait%27s%20%C3%A9')})"));
    EXPECT_TRUE(contains(scripts, "({degrees:[{ratio:1.500000000000,cents:701.955000000000}],period:2.000000000000})"));
    EXPECT_EQ(rig.tick(), "");
}

TEST(Feed, ABusyPageGetsOnlyTheNewestValueAndAltAtOnce) {
    EditorRig rig;
    // The first tick's scripts do not finish, so the feed holds its values back. Alt still goes
    // through at once, and 0.75 replaces the waiting 0.25.
    rig.screen.surroundings.scriptsHang = true;
    rig.tick();
    rig.feed.hostChanges[kParamFold].post(0.25);
    rig.screen.surroundings.altHeld = true;
    EXPECT_EQ(rig.tick(), "window.dispatchEvent(new KeyboardEvent('keydown',{key:'Alt',code:'AltLeft',altKey:true}));");
    rig.feed.hostChanges[kParamFold].post(0.75);
    rig.screen.surroundings.altHeld = false;
    EXPECT_EQ(rig.tick(), "window.dispatchEvent(new KeyboardEvent('keyup',{key:'Alt',code:'AltLeft'}));");

    rig.screen.finishScripts();
    EXPECT_EQ(rig.tick(), " if(window.virelaSetParam) window.virelaSetParam('fold', 0.75);");
}

// A script that did not start will not report an end either. The feed must not wait for one, or
// the next tick would stay silent.
TEST(Feed, AScriptThatFailsToStartDoesNotStopTheFeed) {
    EditorRig rig;
    rig.screen.surroundings.scriptsFail = true;
    rig.tick();
    rig.screen.surroundings.scriptsFail = false;
    rig.feed.hostChanges[kParamFold].post(0.75);
    EXPECT_TRUE(contains(rig.tick(), "'fold', 0.75"));
}

TEST(Feed, NumbersThatAreNotFiniteNeverReachAScript) {
    EditorRig rig;
    FeedFrame frame;
    frame.output.peak = {NAN, INFINITY};
    frame.modDisplay.slots[3].value = NAN;
    frame.laneStepCount = {12, -3};
    rig.feed.frames.publish(frame);
    // A change that is not a number is dropped whole, and the change to the other parameter must
    // still get through.
    rig.feed.hostChanges[kParamFold].post(NAN);
    rig.feed.hostChanges[kParamCutoffA].post(0.5);

    const std::string scripts = rig.tick();
    for (const char* word : {"nan", "inf", "'fold'"}) EXPECT_FALSE(contains(scripts, word));
    EXPECT_TRUE(contains(scripts, "'cutoffA', 0.5"));
    // NaN is unequal to itself, so a plain comparison with the last frame would send these items
    // again on each tick.
    EXPECT_EQ(rig.tick(), "");
}

}  // namespace
}  // namespace virela::test

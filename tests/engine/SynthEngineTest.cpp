/*
 * Plays notes through a whole engine by way of EngineRig and measures the rendered sound and the
 * feed frames that describe it. Most expected values are worked out from pitch, time or cable
 * settings, so a change of a default or of a scale shows up as a wrong number. A few tests leave
 * the rig out and run the modulation, smoothing, lane or post-load parts by hand, where the caller
 * must keep the order in which a block runs them. Feed values describe blocks already rendered, so
 * a changed setting needs another render before it is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "engine/control/ControlSmoothing.h"
#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

// Counts by level and not by held keys, so a released voice still counts while its tail is above
// 1e-4.
int soundingVoices(EngineRig& rig) {
    return static_cast<int>(std::ranges::count_if(rig.frame().voiceLevels, [](float rms) { return rms > 1e-4f; }));
}

// Both points have the same level, so the LFO's value does not depend on its phase and can be
// compared exactly.
LfoShape flatShape(float level) { return {.drawn = true, .pointCount = 2, .points = {{{0.0f, level}, {1.0f, level}}}}; }

TEST(Engine, TheAudioIsTheSameAtEveryBufferSize) {
    const auto perform = [](int bufferFrames) {
        EngineRig rig({{kParamFold, 4}, {kParamMix, 0.3}, {kParamSpread, 0.5}, {kParamLfo1ModeUI, 1}});
        rig.cable(0, ModSource::Lfo1, ModTarget::CutoffA, 0.3, -0.3);
        rig.engine.setTransport({true, 133.0, 2.0}, 20000);
        for (const int key : {48, 55, 64}) rig.noteOn(key);
        return rig.renderFrames(20000, bufferFrames).left;
    };
    // The comparison below is exact, sample by sample, so the reference must first be shown to be
    // audible: silence would equal silence at each buffer size.
    const std::vector<float> reference = perform(64);
    ASSERT_GT(rms(reference), 0.01);
    for (const int frames : {1, 37, 100, 4096}) EXPECT_EQ(perform(frames), reference) << frames;
}

TEST(Engine, AnUnusableSampleRateKeepsTheLastOne) {
    EngineRig rig;
    // The refused rates lie just outside or far from the accepted range, whose two ends, 8000 and
    // 1536000, are tried below. NaN needs its own case because it fails each ordinary comparison.
    for (const double rate : {0.0, 7999.0, 2e6, std::numeric_limits<double>::quiet_NaN()}) {
        rig.engine.prepare(rate);
        EXPECT_EQ(rig.engine.sampleRate(), EngineRig::kRate);
    }
    for (const double rate : {8000.0, 1536000.0}) {
        rig.engine.prepare(rate);
        rig.noteOn(69);
        // The first 20 ms are rendered and dropped so that the spectrum is taken after the note's
        // onset.
        rig.renderFrames(static_cast<int>(rate * 0.02));
        const Stereo sound = rig.renderFrames(static_cast<int>(rate * 0.1));
        EXPECT_NEAR(cents(Spectrum(sound.left, rate).peakHz(), 440.0), 0.0, 10.0) << rate;
    }
}

TEST(Engine, ResetAndActivationEndHeldNotesAndTheReverb) {
    for (const bool activate : {false, true}) {
        // With a reverb decay of 20 the tail would still be well above 1e-5 in the measured 0.3
        // seconds if it were not cleared.
        EngineRig rig({{kParamMix, 0.5}, {kParamRevDecay, 20}});
        rig.noteOn(60);
        ASSERT_GT(rms(rig.render(0.4).left), 0.01);
        // The rate passed to prepare is the one already in use, so activation has to clear the
        // sound even when nothing else changes.
        activate ? rig.engine.prepare(EngineRig::kRate) : rig.engine.reset();
        rig.renderBlocks();  // the limiter's lookahead
        EXPECT_LT(peak(rig.render(0.3).left), 1e-5) << activate;
        EXPECT_GT(rms(rig.play(60).left), 0.01);
    }
}

TEST(Engine, SwitchesAreRoundedAndPinnedParametersStay) {
    EngineRig rig;
    struct Case {
        int param;
        double given, stored;
    };
    const int side = modSlotParams(5).side;
    // An on/off switch given exactly 0.5 stays off, while the three-way side rounds 1.5 up to 2.
    // The pre-delay and cutoff read back their pinned values whatever is given, and an index just
    // past the last parameter reads as 0.
    for (const Case& c : {Case{kParamLpg, 0.7, 1},
                          {kParamLpg, 0.5, 0},
                          {side, 1.49, 1},
                          {side, 1.5, 2},
                          {kParamPreDelay, 50, 20},
                          {kParamCutoffA, INFINITY, 20000},
                          {kParamCount, 1, 0}}) {
        rig.engine.setParam(c.param, c.given);
        EXPECT_EQ(rig.engine.getParam(c.param), c.stored) << c.param;
    }
}

TEST(Voices, FewerVoicesAreEachLouder) {
    EngineRig eight, one({{kParamVoiceCount, 1}});
    // Both rigs play the same single note, so the ratio comes from the voice count setting and not
    // from the number of keys held.
    EXPECT_NEAR(rms(eight.play(69).left) / rms(one.play(69).left), 0.48297, 0.002);
}

TEST(Voices, TheFirstNoteOfEachVoiceStartsWithoutAThump) {
    EngineRig rig({{kParamAttack, 0.001}});
    for (int voice = 0; voice < kMaxVoices; ++voice) {
        rig.render(0.3);
        rig.noteOn(93);
        const Spectrum spectrum(rig.render(0.03).left, EngineRig::kRate);
        // Key 93 is 1760 Hz, inside the upper band. A thump at the onset would show as energy
        // below 200 Hz, where the note itself has no partial.
        EXPECT_LT(spectrum.peakAmplitude(0, 200), 0.04 * spectrum.peakAmplitude(1000, 2000)) << voice;
        rig.engine.noteOff(0, 93);
    }
}

TEST(Voices, SpreadPutsEachVoiceInItsPlace) {
    EngineRig rig({{kParamSpread, 1}, {kParamAttack, 0.001}});
    for (const double offset : {0.3, -0.85, 0.65, -0.2, 1.0, -0.55, 0.4, -0.75}) {
        rig.noteOn(93);
        const Stereo sound = rig.renderFrames(256);  // before the chorus answers
        const double left = rms(sound.left), right = rms(sound.right);
        // Inverts an equal-power pan: with left = cos(a) and right = sin(a), the quotient is tan(a
        // - pi/4). Equal levels give 0, and sound on the right alone gives atan(1) * 4 / pi = 1.
        EXPECT_NEAR(std::atan((right - left) / (right + left)) * 4.0 / kPi, offset, 0.1);
        rig.engine.noteOff(0, 93);
        rig.render(0.3);
    }
}

TEST(Voices, ANewCountWaitsForTheKeysAndThenLetsTheRestRingOn) {
    EngineRig rig({{kParamRelease, 5}});
    for (const int key : {57, 64, 69}) rig.noteOn(key), rig.renderBlocks();
    rig.set({{kParamVoiceMode, 1}});
    rig.render(0.1);
    // The largest step between samples of the held chord is the yardstick for clicks: voices
    // removed after the release may not step more than 1.5 times as far.
    const double heldStep = largestStep(rig.render(0.1).left);
    EXPECT_EQ(soundingVoices(rig), 3);

    rig.engine.noteOff(0, kWildcard);
    EXPECT_LT(largestStep(rig.render(0.05).left), 1.5 * heldStep);
    EXPECT_EQ(soundingVoices(rig), 1);
    // Key 57 is 220 Hz, so the voice that rings on is that of the first note, heard through its
    // long release.
    EXPECT_NEAR(cents(rig.pitchOf(rig.render(0.2)), 220.0), 0.0, 10.0);
}

TEST(Feed, FollowsTheLatestNoteUntilNothingSounds) {
    EngineRig rig;
    rig.noteOn(60);
    rig.render(0.05);
    rig.noteOn(67);
    rig.render(0.05);
    EXPECT_NEAR(rig.frame().displayVoice.note, 67.0f, 0.01f);
    EXPECT_NEAR(rig.frame().displayVoice.velocity, 0.8f, 1e-6f);
    EXPECT_GT(rig.frame().displayVoice.envelopes[2].level, 0.5f) << "shown although nothing uses it";
    EXPECT_GT(rig.frame().output.peak[0], 0.05f);

    rig.engine.noteOff(0, 67);
    rig.render(0.3);
    // Key 60 is still held, so the display falls back to it once the later note has died away.
    EXPECT_NEAR(rig.frame().displayVoice.note, 60.0f, 0.01f);

    rig.engine.noteChoke(kWildcard, kWildcard);
    rig.render(0.2);
    // A note of -1 means that no voice is left to show.
    EXPECT_EQ(rig.frame().displayVoice.note, -1.0f);
    EXPECT_EQ(soundingVoices(rig), 0);
}

TEST(Feed, ShowsEachSlotsValueRangeAndTheSpanSweptSinceTheLastLook) {
    EngineRig rig({{kParamLfo1Rate, 1}});  // 20 Hz
    rig.cable(0, ModSource::Lfo1, ModTarget::Fold, 0.25, 0.5);
    rig.cable(1, ModSource::Env1, ModTarget::Shape, -1.0, 0.2);
    rig.cable(2, ModSource::Velocity, ModTarget::Env2Decay, 0.5);
    rig.noteOn(60);
    // At 20 Hz this is four whole cycles, enough for the held span to reach both ends of the
    // sweep, 0.5 - 0.25 and 0.5 + 0.25.
    rig.render(0.2);

    const FeedFrame frame = rig.frame();
    const auto& [lfo, envelope, stage] =
        std::tie(frame.modDisplay.slots[0], frame.modDisplay.slots[1], frame.modDisplay.slots[2]);
    EXPECT_TRUE(lfo.active && envelope.active && stage.active);
    EXPECT_FALSE(frame.modDisplay.slots[3].active);
    EXPECT_NEAR(lfo.value, 0.5 + 0.25 * frame.modDisplay.lfo1, 1e-6);
    EXPECT_NEAR(frame.knobPositions.fold, lfo.value, 1e-6);
    EXPECT_NEAR(lfo.holdLow, 0.25, 0.005);
    EXPECT_NEAR(lfo.holdHigh, 0.75, 0.005);
    EXPECT_NEAR(envelope.value, -0.8 + 0.2, 0.01);  // the envelope comes scaled by the velocity
    // The range covers the source from 0 to its peak: -1.0 * 0.8 + 0.2 would be -0.6, but the feed
    // reports the ends without the offset at the low end and the offset alone at the high end.
    EXPECT_NEAR(envelope.rangeLow, -0.8, 0.001);
    EXPECT_NEAR(envelope.rangeHigh, 0.2, 0.001);
    EXPECT_NEAR(stage.value, 0.4, 1e-6);

    // Looking at the frame starts a new span, so after this short render its low end is the
    // current value and no longer 0.25.
    rig.renderBlocks();
    EXPECT_EQ(rig.frame().modDisplay.slots[0].holdLow, rig.frame().modDisplay.slots[0].value);
}

TEST(Feed, CarriesTheTuningAndThePickedRatios) {
    EngineRig rig;
    rig.renderBlocks();
    EXPECT_FALSE(rig.frame().tuning.valid());
    rig.engine.tuning().installScale({.interval = {1.0, 1.5}, .count = 2, .mapSize = 2});
    rig.engine.tuning().setRatioLockDegrees(std::array{DegreePick{1, 0}});
    rig.renderBlocks();
    const FeedFrame& frame = rig.frame();
    EXPECT_EQ(frame.tuning.source, TuningSource::Local);
    EXPECT_EQ(frame.tuning.scale.interval[1], 1.5);
    ASSERT_EQ(frame.selectedRatios.count, 1);
    // A ratio of 1.5 is 1200 * log2(1.5) = 701.955 cents.
    EXPECT_NEAR(frame.selectedRatios.cents[0], 701.955, 0.001);
}

TEST(SharedModulation, ANonFiniteRatioIsSmoothedAsOne) {
    LiveParameters params;
    EngineFlags flags;
    LaneSettings lanes;
    MorphFader fader{params};
    Snapshots snapshots{params, flags, lanes, fader};
    Morph morph{params, snapshots, fader};
    MotionSeq motion{lanes, morph};
    ParamValues applied = paramDefaults;
    const RatioLockSet lock;
    BlockInputs inputs{.applied = &applied};
    // The inputs keep a pointer to this empty lock set, so it has to live as long as they are
    // used.
    inputs.tuning.lockSet = &lock;
    GlobalModulation modulation{inputs, motion, fader};
    ControlSmoothing smoothing{inputs};
    smoothing.prepare(EngineRig::kRate);
    for (const double ratio : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        applied[kParamRatio] = ratio;
        for (int block = 0; block < 100; ++block) {
            // Smoothing reads what the modulation has just computed, so the modulation runs first
            // in each block. The 100 blocks give the smoothed ratio time to settle at 1.
            modulation.run(BlockTime{}, 0, 0.0);
            smoothing.run(modulation);
        }
        EXPECT_NEAR(inputs.controls.blocks[BlockControl::Ratio].block.last(), 1.0f, 1e-4f) << ratio;
    }
}

TEST(SharedModulation, ASlotActsOnlyOnItsSideWithItsLfoEnabledAndItsAmountUnmodulated) {
    EngineRig rig;
    ASSERT_TRUE(rig.engine.lfoShapes().setLfoShape(0, kSideA, flatShape(1.0f)));
    // A full-scale LFO at depth 0.5 with offset 0.1 gives 1.0 * 0.5 + 0.1 = 0.6.
    rig.cable(0, ModSource::Lfo1, ModTarget::Fold, 0.5, 0.1);
    const auto fold = [&] {
        rig.renderBlocks();
        return rig.frame().knobPositions.fold;
    };
    EXPECT_NEAR(fold(), 0.6, 1e-6);

    rig.set({{kParamLfo1Voice, 1}});
    EXPECT_NEAR(fold(), 0.1, 1e-6) << "the voices add the LFO's part";
    rig.set({{kParamLfo1Voice, 0}, {modSlotParams(0).side, 2}});
    // On the other side the slot adds nothing at all; its offset of 0.1 is gone too, unlike in the
    // per-voice case above. The same holds below for a disabled LFO and for a slot whose amount is
    // itself modulated.
    EXPECT_EQ(fold(), 0.0f);
    rig.set({{modSlotParams(0).side, 1}});
    rig.engine.setLfoEnabled(0, false);
    EXPECT_EQ(fold(), 0.0f);
    rig.engine.setLfoEnabled(0, true);
    rig.cable(1, ModSource::Velocity, ModTarget::Slot1Amount, 0.5);
    EXPECT_EQ(fold(), 0.0f);
}

TEST(SharedModulation, ASectionFadesToItsNewSourceInTenMilliseconds) {
    ParamValues applied = paramDefaults;
    ModulationInputs modulation;
    modulation.lfos[0].now = 0.0f;
    modulation.lfos[1].now = 1.0f;
    // This is a reference, so it shows the lane's new value after each update.
    const FrontLane& fold = modulation.frontLanes[Section::Fold];
    FrontLanes lanes;
    lanes.prepare(48000.0f);
    lanes.update(applied, modulation);
    EXPECT_EQ(fold.value, 1.0f) << "the first block has nothing to fade from";

    applied[kParamModSrcFold] = 0;
    for (int block = 1; block <= 9; ++block) {
        lanes.update(applied, modulation);
        // 10 ms at 48 kHz are 480 frames, or 7.5 blocks of 64. The value is 1 - 1/7.5 = 0.867
        // after the first block and 0.067 after the seventh; the eighth would pass zero and is
        // held there.
        EXPECT_NEAR(fold.value, std::max(1.0 - block / 7.5, 0.0), 1e-6) << block;
    }
}

TEST(SharedLfos, TheSecondFollowsTheFirstAtTheLinkRatio) {
    EngineRig rig({{kParamLfoPairMode, 1}, {kParamLfoLinkRatio, 9}});  // 1 Hz, and 3:2
    for (int quarter = 1; quarter <= 7; ++quarter) {
        rig.renderBlocks(175);
        const double cycles = quarter * 175 * kBlockSize / EngineRig::kRate;
        EXPECT_NEAR(rig.frame().lfoPhase[1], std::fmod(1.5 * cycles, 1.0), 0.001);
        // At 3:2 the pair repeats after two cycles of the first LFO, so the position is half the
        // cycles run: after one cycle it is 0.5, and the second LFO is at phase 0.5 as well.
        EXPECT_NEAR(rig.frame().lfoLinkPosition, cycles / 2.0, 0.001);
    }
    rig.set({{kParamLfoPairMode, 0}});
    rig.renderBlocks();
    EXPECT_EQ(rig.frame().lfoLinkPosition, -1.0f);
}

TEST(SharedLfos, SyncFollowsTheSongAndRetrigTheFirstKeyOfAPhrase) {
    EngineRig rig({{kParamLfo1ModeUI, 1}, {kParamLfo1Rate, 3.0 / 11}, {kParamLfo2ModeUI, 2}});  // one bar; 1 Hz
    rig.render(0.4);
    rig.engine.setTransport({true, 120.0, 9.0}, kBlockSize);
    rig.noteOn(60);
    rig.render(0.2);
    rig.noteOn(64);
    rig.render(0.2);
    // Nine beats are 2.25 bars of four, so the phase starts at 0.25. The 0.4 seconds after that
    // are 0.8 beats at 120 BPM, or 0.2 of a bar.
    EXPECT_NEAR(rig.frame().lfoPhase[0], 0.25 + 0.2, 0.002);
    // The phase counts from the first key: the 0.4 seconds before it are dropped, and the second
    // key, played while the first is held, does not restart it.
    EXPECT_NEAR(rig.frame().lfoPhase[1], 0.4, 0.002);
}

TEST(SharedLfos, DrawnShapesBlendWithTheMorphAndBadOnesAreRefused) {
    EngineRig rig({{kParamCrossfader, 0.25}});
    LfoShapeStore& shapes = rig.engine.lfoShapes();
    ASSERT_TRUE(shapes.setLfoShapes({LfoShape{}, LfoShape{}, flatShape(0.2f), flatShape(1.0f)}));
    // One bad shape refuses the whole set, and the earlier shapes stay. Setters refuse an LFO
    // index out of range, while the getter pins it: 5 and -1 read the second LFO's side A.
    EXPECT_FALSE(shapes.setLfoShapes({LfoShape{}, LfoShape{}, LfoShape{}, flatShape(2.0f)}));
    EXPECT_FALSE(shapes.setLfoShape(2, kSideA, flatShape(0.5f)));
    EXPECT_EQ(shapes.getLfoShape(5, -1), flatShape(0.2f));

    rig.renderBlocks();
    EXPECT_NEAR(rig.frame().lfoValue[1], 0.2, 1e-6);
    rig.loadSides(rig.patch(), rig.patch());
    rig.renderBlocks();
    // With both sides loaded the crossfader takes part: 0.2 + 0.25 * (1.0 - 0.2) = 0.4. Before
    // that, side A's shape is heard alone.
    EXPECT_NEAR(rig.frame().lfoValue[1], 0.4, 1e-6);
}

TEST(Line, ARollThatKeepsTheStepsChangesOnlyThePitchesAndNothingPlaysIt) {
    EngineRig rig({{kParamLineDensity, 20}, {kParamLineRun, 2}});
    PatternStore& patterns = rig.engine.patterns();
    patterns.lineRoll(1);
    const LinePattern first = patterns.getLineState();
    patterns.lineStep(2);
    const LinePattern second = patterns.getLineState();
    EXPECT_EQ(second.rollDensity, 20);
    EXPECT_EQ(second.cells, first.cells);
    EXPECT_NE(second.pitch, first.pitch);
    EXPECT_LT(peak(rig.render(0.3).left), 1e-6);
}

TEST(PostLoadWindow, LastsThreeCallsAndFiftyMilliseconds) {
    // 50 ms at 48 kHz are 2400 frames. One call of 4096 covers them, yet three calls are still
    // needed; calls of 480 need five; calls of 0 frames end the window after three.
    for (const auto& [frames, calls] : {std::pair{4096u, 3}, {480u, 5}, {0u, 3}}) {
        PostLoadWindow window;
        window.open(48000.0);
        int counted = 0;
        // The cap of 100 turns a window that never closes into a failed count instead of an
        // endless loop.
        for (; window.isOpen() && counted < 100; ++counted) window.countDown(frames);
        EXPECT_EQ(counted, calls) << frames;
    }
}

}  // namespace
}  // namespace virela::test

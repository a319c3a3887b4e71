/*
 * Plays the first voice of a bank through a VoiceRig and judges it by what is heard: spectral
 * peaks, levels, and the difference between two renders. Where sound says too little, the bank's
 * display values are read instead. A test sets parameters, routes or inputs, calls noteOn, then
 * renders. noteOn merely records the note, which starts in the next render, and that render also
 * copies the parameters into the block inputs. Pitch checks render a further quarter of a second,
 * so time passes in them too.
 */
#include <gtest/gtest.h>

#include "tests/voice/VoiceRig.h"

namespace virela::test {
namespace {

constexpr double kRate = VoiceRig::kRate;
constexpr double kMiddleC = 261.6256;

// Searches a tenth of the fundamental to either side of both peaks, so a slightly shifted pitch
// still counts. Below 0 the harmonic is the weaker.
double harmonicDb(Samples signal, double hz, int harmonic) {
    const Spectrum spectrum(signal, kRate);
    return decibels(spectrum.peakAmplitude(hz * (harmonic - 0.1), hz * (harmonic + 0.1)) /
                    spectrum.peakAmplitude(hz * 0.9, hz * 1.1));
}

TEST(VoicePitch, ASmoothGlideStartsOnTheFirstNoteAndLandsOnItsKeyInATuning) {
    VoiceRig rig;
    rig.inputs.tuning.active = rig.inputs.play.smoothGlide = true;
    rig.params[kParamGlide] = 100;
    rig.render(0.01);
    // Key 70 is 500 Hz in the rig's scale. With this glide time, a start from any distant pitch
    // would still be heard on its way.
    rig.noteOn(70);
    EXPECT_NEAR(cents(rig.pitchHz(), 500.0), 0.0, 1.0);

    rig.noteOn(80);
    EXPECT_LT(Spectrum(rig.render(0.05), kRate).peakHz(), 700.0);
    rig.render(1.5);
    EXPECT_NEAR(cents(rig.pitchHz(), 1000.0), 0.0, 1.0);
}

TEST(VoicePitch, BendsAndOctavesCountInTheTuningsOwnKeys) {
    VoiceRig rig;
    rig.inputs.tuning.active = true;
    rig.inputs.tuning.scaleSize = 10;
    rig.params[kParamOctave] = 1;
    rig.inputs.play.pitchBend = 0.5f;
    rig.expression.hold(FrozenExpression{.bend = -1.5f});
    rig.noteOn(60);
    // Ten keys to the octave make a key 120 cents, so the expression bend of -1.5 is -180 cents,
    // or -150 once it counts in semitones. The wheel adds 100 in both cases.
    EXPECT_NEAR(cents(rig.pitchHz(), 500.0), 100.0 - 180.0, 1.0);
    rig.params[kParamExprBendUnits] = 1;
    EXPECT_NEAR(cents(rig.pitchHz(), 500.0), 100.0 - 150.0, 1.0);
}

TEST(VoicePitch, ANoteKeepsTheOctaveOfTheSideOnWhichItStarted) {
    VoiceRig rig;
    rig.inputs.morph = {.active = true, .octaveSplit = true, .octave = {0.0f, 1.0f}};
    rig.noteOn(69);
    // Lets the note start on side A. Without this render it would start after the switch and take
    // the octave of side B.
    rig.render(0.01);
    rig.inputs.morph.sideB = true;
    rig.params[kParamOctave] = 1;
    EXPECT_NEAR(cents(rig.pitchHz(), 440.0), 0.0, 1.0);
    rig.noteOn(69);
    rig.render(0.1);
    EXPECT_NEAR(cents(rig.pitchHz(), 880.0), 0.0, 1.0);
}

TEST(VoicePitch, ThePitchEnvelopeAndTheMatrixMoveByDegreesAndStayFinite) {
    VoiceRig rig;
    rig.lockSet = {.ratios = {1.0, 1.5}, .count = 2, .period = 2.0};
    rig.params[kParamEnv3Decay] = 0.001;
    rig.params[kParamEnv3Sustain] = 0.5;
    rig.params[kParamModPitchEnd] = 0.75;
    rig.noteOn(69);
    rig.render(0.05);
    EXPECT_NEAR(cents(rig.pitchHz(), 440.0), 600.0, 1.0);

    rig.params[kParamModPitchEnd] = 0.5;
    // One 256th is a degree of the lock set. The rest adds 1 and the depth -4 times the sustain of
    // 0.5, so the note drops one degree, from 1 to 1.5 / 2.
    rig.route(0, ModSource::Velocity, ModTarget::PitchRest, 1.0 / 256);
    rig.route(1, ModSource::Velocity, ModTarget::PitchDepth, -4.0 / 256);
    rig.render(0.2);
    EXPECT_NEAR(cents(rig.pitchHz(), 440.0 * 1.5 / 2), 0.0, 1.0);

    // Taken literally, 256 degrees up would be 128 periods of 1000, far beyond a double, and a
    // period of 0 has no logarithm.
    for (const double period : {0.0, 1000.0}) {
        for (const double amount : {1.0, -1.0}) {
            rig.lockSet.period = period;
            rig.route(0, ModSource::Velocity, ModTarget::PitchRest, amount, amount);
            EXPECT_TRUE(allFinite(rig.render(0.1))) << period << " " << amount;
        }
    }
}

// The FM ratio of a note on 220 Hz, read from its first upper sideband.
double heardRatio(VoiceRig& rig) { return Spectrum(rig.render(0.25), kRate).peakHz(500.0, 1000.0) / 220.0 - 1.0; }

TEST(VoiceRatio, IsModulatedInOctavesAndKeptToTheLockedRatios) {
    VoiceRig rig;
    rig.lockSet = {.ratios = {2.0, 3.0}, .count = 2, .period = 2.0};
    rig.params[kParamFMIndex] = 0.05;
    rig.params[kParamRatio] = 2;
    // At full velocity 0.1 is half an octave, so 2 becomes 2.83. Of the locked ratios, 3 is then
    // the nearest.
    rig.route(0, ModSource::Velocity, ModTarget::Ratio, 0.1);
    rig.noteOn(57);
    EXPECT_NEAR(heardRatio(rig), 2.0 * std::sqrt(2.0), 0.01);
    rig.inputs.tuning.ratioLocked = true;
    EXPECT_NEAR(heardRatio(rig), 3.0, 0.01);
    rig.inputs.controls.ratioStepsAbsolute = true;
    EXPECT_NEAR(heardRatio(rig), 2.0, 0.01);
}

// The first voice picks its first ratio, 3, after three seconds, and heads there with a time constant of 19.2.
TEST(VoiceRatio, DriftsSlowlyTowardANeighbour) {
    VoiceRig rig;
    rig.params[kParamFMIndex] = 0.05;
    rig.params[kParamRatio] = 2;
    rig.params[kParamDrift] = 1;
    rig.noteOn(57);
    rig.render(2.5);
    EXPECT_NEAR(heardRatio(rig), 2.0, 0.01);
    // 6.875 seconds have now passed, and the next quarter second is centred on 7, four seconds
    // after the pick. The ratio should be 3 - e^(-4/19.2) = 2.19.
    rig.render(4.125);
    EXPECT_NEAR(heardRatio(rig), 3.0 - std::exp(-4.0 / 19.2), 0.01);
    rig.params[kParamDrift] = 0.0005;
    EXPECT_NEAR(heardRatio(rig), 2.0, 0.01);
}

TEST(VoiceVelocity, SetsTheGainThroughItsCurveAndAmount) {
    const auto levelOf = [](double curve, double amount) {
        VoiceRig rig;
        rig.params[kParamVelCurve] = curve;
        rig.params[kParamVelAmp] = amount;
        rig.route(0, ModSource::Velocity, ModTarget::Level, 0.0, -0.95);  // well below the output's saturation
        rig.noteOn(69, 0.5f);
        return rms(rig.render(0.1));
    };
    const double full = levelOf(0, 0);
    // Half velocity is raised to the power 4^-curve: 0.5^4 = 0.0625 at -1, and 0.5^2 = 0.25 at
    // -0.5. An amount of 0.5 goes halfway from 1 to 0.5, and an amount of -1 turns 0.25 into 1 -
    // 0.25.
    for (const auto& [curve, amount, gain] : {std::array{-1.0, 1.0, 0.0625}, {0.0, 0.5, 0.75}, {-0.5, -1.0, 0.75}})
        EXPECT_NEAR(levelOf(curve, amount) / full, gain, 0.002) << curve << " " << amount;
}

TEST(VoiceVelocity, ColoursANoteThroughItsFmDepthAndCutoff) {
    const auto play = [](double timbre, double fmIndex, double cutoff) {
        VoiceRig rig;
        rig.params[kParamVelTimbre] = timbre;
        rig.params[kParamFMIndex] = fmIndex;
        rig.params[kParamCutoffA] = rig.params[kParamCutoffB] = cutoff;
        rig.noteOn(69, 0.5f);
        return rig.render(0.05);
    };
    // At half velocity the full amount should equal 1.3 times the FM index and a cutoff 0.75
    // octaves higher.
    EXPECT_LT(differenceDb(play(1, 0.1, 1000), play(0, 0.13, 1000 * std::exp2(0.75))), -70.0);
}

TEST(VoiceMatrix, AChangedRouteFadesOutBeforeTheNewOneIsTakenUp) {
    VoiceRig rig;
    rig.route(0, ModSource::Velocity, ModTarget::Level, 0.0, -1.0);
    rig.noteOn(81, 0.1f);
    EXPECT_LT(peak(rig.render(0.05)), 1e-4);

    rig.route(0, ModSource::Velocity, ModTarget::Fold, 0.0, 0.5);
    const std::vector<float> fading = rig.render(0.13);
    const double full = peak(Samples(fading).last(1000));
    // The window is centred on 480 samples, one time constant of 10 ms, and is just longer than a
    // period of 880 Hz, so it holds a true peak.
    EXPECT_NEAR(peak(Samples(fading).subspan(450, 60)) / full, 1.0 - std::exp(-1.0), 0.03);
    // The old route has faded by now, but the fold must not have begun to add its harmonics.
    EXPECT_LT(harmonicDb(Samples(fading).last(2048), 880.0, 3), -25.0);
    rig.render(0.1);
    EXPECT_GT(harmonicDb(rig.render(0.1), 880.0, 3), -10.0);
}

TEST(VoiceMatrix, RoutesRemovedWhileAVoiceSleepsDoNotReachItsNextNote) {
    const auto secondNote = [](bool routedAtFirst) {
        VoiceRig rig;
        if (routedAtFirst) {
            rig.route(0, ModSource::Velocity, ModTarget::Level, -0.5);
            rig.route(1, ModSource::Velocity, ModTarget::Env1Attack, 0.7);
        }
        rig.noteOn(69);
        rig.render(0.1);
        rig.noteOff();
        // Long enough for the release of 2 ms to end and the voice to fall asleep before its
        // routes go.
        rig.render(0.3);
        for (const int slot : {0, 1}) rig.route(slot, ModSource::None, ModTarget::None, 0.0);
        rig.noteOn(69);
        return rig.render(0.03);
    };
    EXPECT_LT(differenceDb(secondNote(true), secondNote(false)), -60.0);
}

TEST(VoiceMatrix, SlotsModulateEachOthersAmountsAndObeySidesAndSwitches) {
    VoiceRig rig;
    rig.route(4, ModSource::Velocity, ModTarget::Shape, 0.2, -0.1);
    // Slot indices count from 0 and the target names from 1, so slot 4 is `Slot1Amount` plus 4.
    const auto amountOfSlot5 = static_cast<ModTarget>(indexOf(ModTarget::Slot1Amount) + 4);
    rig.route(7, ModSource::Velocity, amountOfSlot5, 0.4);
    rig.route(8, ModSource::Lfo1, amountOfSlot5, 0.9);
    rig.inputs.modulation.lfos[0].now = rig.inputs.modulation.lfos[0].previous = 1.0f;
    rig.noteOn(60, 0.5f);
    rig.render(0.01);
    // The amounts add up to 0.2 + 0.5 * 0.4 + 0.9 = 1.3 and are held to 1.
    EXPECT_NEAR(rig.slot(4).end, 0.5 * 1.0 - 0.1, 1e-5);

    rig.inputs.modulation.lfos[0].enabled = false;
    rig.render(0.2);
    EXPECT_NEAR(rig.slot(4).end, 0.5 * (0.2 + 0.5 * 0.4) - 0.1, 1e-4);
    // The range is taken at full velocity: 0.4 - 0.1.
    EXPECT_NEAR(rig.slot(4).range.high, 0.3, 1e-4);

    rig.params[modSlotParams(7).side] = 2;
    rig.render(0.2);
    EXPECT_NEAR(rig.slot(4).amount, 0.2, 1e-4);
}

TEST(VoiceCopies, AnOwnLfoRestartsWithItsNoteOrAGoldenStepFurtherOn) {
    VoiceRig rig;
    rig.sharedLfo.restart(0.1f);
    LfoInputs& lfo = rig.inputs.modulation.lfos[1];
    lfo.rateHz = 0.75f;  // a thousandth of a cycle in each block
    // The shared LFO stays at 0.1, as the rig never ticks it. Free notes start at 0.1 + 0.618 =
    // 0.718 and then at 1.336, which wraps to 0.336. The render rounds up to 75 blocks, hence the
    // 0.075.
    for (const auto& [mode, phase] :
         {std::pair{VoiceRunMode::Retrig, 0.0}, {VoiceRunMode::Free, 0.718}, {VoiceRunMode::Free, 0.336}}) {
        lfo.voiceMode = mode;
        rig.noteOn(60);
        rig.render(0.0999);
        EXPECT_NEAR(rig.bank->modDisplay(0).lfos[1].value().phase, phase + 0.075, 1e-3);
    }
    lfo.voiceMode = VoiceRunMode::Shared;
    rig.render(0.001);
    EXPECT_FALSE(rig.bank->modDisplay(0).lfos[1]);
}

TEST(VoiceCopies, AnOwnLaneStepsTiesAndDrivesItsCables) {
    VoiceRig rig;
    ModulationInputs& shared = rig.inputs.modulation;
    shared.lanes[1] = {.now = {}, .previous = {}, .length = 4, .steps = {1.0f, 0.0f, 0.2f, 0.6f}};
    shared.voiceLane = {
        .voiceMode = VoiceRunMode::Retrig, .rate = 2.0, .position = 2.5, .glide = {}, .ties = {false, false, true}};
    shared.cables[static_cast<int>(LaneTarget::CutoffA)] = {.on = true, .amount = -0.5};
    rig.params[kParamCutoffA] = 10000;
    rig.noteOn(93, 0.1f);
    rig.render(0.1);

    // Steps last half a second and restart with the note, so this hears step 0, and `open` hears
    // step 1 from 0.6 to 0.9 seconds.
    const double closed = rms(rig.render(0.3));
    rig.render(0.2);
    const double open = rms(rig.render(0.3));
    // The cable of -0.5 divides the cutoff by the root of 1000, from 10000 to 316 Hz. The note at
    // 1760 Hz lies above that, on a slope of 12 dB an octave.
    EXPECT_NEAR(decibels(closed / open), 40.0 * std::log10(0.8 * 10000 / std::sqrt(1000.0) / 1760), 1.0);
    rig.render(0.35);
    EXPECT_EQ(rig.bank->modDisplay(0).lane.value().step, 2);
    // At 1.25 seconds the tied step is half over and has slid from 0.2 halfway to 0.6. The display
    // maps that 0.4 to -0.2.
    EXPECT_NEAR(rig.bank->modDisplay(0).lane.value().output, 2 * 0.4 - 1, 0.02);

    // While the lane is shared, the engine has applied the cable already, offset and all.
    shared.voiceLane.voiceMode = VoiceRunMode::Shared;
    shared.cables[static_cast<int>(LaneTarget::CutoffA)].offset = -0.5;
    rig.render(0.1);
    EXPECT_NEAR(decibels(rms(rig.render(0.1)) / open), 0.0, 0.2);
}

TEST(VoiceKit, AKeyPicksItsPadWhileThePitchStillGlides) {
    VoiceRig rig;
    store(rig.addPad(2), kParamOctave, 1);
    const Block64 gliding = Block64::filled(50.0f), open = Block64::filled(1.0f);
    Block64 out;
    // Fills the controls and begins a block, which the direct call below does not do itself.
    rig.render(0.001);
    // The pitch still reads 50 while the key is already 38, the key of pad 2.
    rig.bank->renderVoice(0, {gliding, open, 38.0f, false, true}, rig.expression, 0.0f, out);
    EXPECT_EQ(rig.bank->kitPad(0), 2);

    rig.noteOn(38);
    EXPECT_NEAR(cents(rig.pitchHz(), 2 * kMiddleC), 0.0, 1.0);
    rig.noteOn(39);
    EXPECT_EQ(peak(rig.render(0.001)), 0.0);
    EXPECT_EQ(rig.bank->kitPad(0), -1);
}

TEST(VoiceKit, APadsOwnValuesAndLanesSoundAsTheMainPatchWould) {
    VoiceRig direct, pad, lane;
    direct.params[kParamFold] = 4.5;
    store(pad.addPad(23), kParamFold, 4.5);
    PatchSlot& patch = lane.addPad(23);
    store(patch, kParamModSrcFold, 2);
    store(patch, kParamModFoldEnd, 0.5);

    direct.noteOn(59);
    const std::vector<float> expected = direct.render(0.1);
    for (VoiceRig* rig : {&pad, &lane}) {
        // Key 59 is pad 23, and with itself as root it sounds at its own pitch. The root of 60
        // from addPad would shift it up a semitone.
        rig->inputs.kit.pads[23].rootKey = 59;
        rig->noteOn(59);
        const std::vector<float> heard = rig->render(0.1);
        EXPECT_LT(differenceDb(Samples(heard).last(1000), Samples(expected).last(1000)), -40.0);
    }
}

// What a tail should make of what its voice would have played next.
std::vector<float> fadedOut(std::vector<float> signal) {
    // 240 samples are 5 ms at this rate, and the gain falls from 1 to 0 along a raised cosine.
    for (int i = 0; i < std::ssize(signal); ++i) signal[i] *= i < 240 ? 1.0f - raisedCosine(i / 240.0f) : 0.0f;
    return signal;
}

TEST(VoiceTail, PlaysOnAsTheOldNoteInEveryRespectAndFadesInFiveMilliseconds) {
    VoiceRig held, stolen;
    for (VoiceRig* rig : {&held, &stolen}) {
        store(rig->addPad(0), kParamFold, 3.0);
        PatchSlot& other = rig->addPad(1);
        store(other, kParamOctave, 2);
        store(other, kParamCutoffA, 100);
        rig->params[kParamEnv2Attack] = 0.2;
        rig->route(0, ModSource::Env2, ModTarget::Fold, 0.5);
        rig->route(1, ModSource::Random, ModTarget::FoldBias, 0.5);
        rig->route(2, ModSource::Velocity, ModTarget::Env1Sustain, -0.3);
        rig->inputs.play.expressionOn = true;
        rig->expression.hold(FrozenExpression{.bend = 3.0f});
        rig->noteOn(36, 0.9f);
        rig->render(0.1);
    }

    // Bend, key, pad and velocity change together. Pad 1, two octaves up and almost closed, would
    // be plain in the tail if the old note took over any of its values.
    stolen.expression.hold(FrozenExpression{.bend = -7.0f});
    stolen.noteOn(37, 0.2f);
    stolen.render(0.01);
    EXPECT_LT(differenceDb(stolen.tail, fadedOut(held.render(0.01))), -80.0);
}

TEST(VoiceTail, TakenInTheMiddleOfASwitchFinishesItAsTheVoiceWould) {
    for (const ParamId param : {kParamOscType, kParamFoldPlace}) {
        VoiceRig held, stolen;
        for (VoiceRig* rig : {&held, &stolen}) {
            rig->noteOn(69);
            rig->render(0.05);
            rig->params[param] = 1;
            rig->render(0.001);  // the block that fades out
        }
        stolen.noteOn(60);
        stolen.render(0.01);
        // Keeps the comparison below from passing on two silent signals.
        EXPECT_GT(peak(stolen.tail), 0.05) << paramKeys[param];
        EXPECT_LT(differenceDb(stolen.tail, fadedOut(held.render(0.01))), -80.0) << paramKeys[param];
    }
}

TEST(VoiceTail, IsTakenFromAFaintNoteOnlyWhenThatIsLow) {
    for (const auto& [key, hasTail] : {std::pair{45, true}, {69, false}}) {
        VoiceRig rig;
        rig.noteOn(key, 0.005f);
        rig.render(0.1);
        rig.noteOn(60);
        rig.render(0.01);
        EXPECT_EQ(peak(rig.tail) > 0.0, hasTail) << key;
    }
}

TEST(VoiceDisplay, EachEnvelopeAdvancesOnceABlockWhetherOrNotTheSoundUsesIt) {
    for (const bool used : {false, true}) {
        VoiceRig rig;
        // An attack of 100 blocks stands at half after 50. An envelope advanced a second time, by
        // its route or by the display, would already be at the top.
        rig.params[kParamEnv2Attack] = rig.params[kParamEnv3Attack] = 64 * 100 / kRate;
        if (used) rig.route(0, ModSource::Env2, ModTarget::Env3Sustain, 0.1);
        rig.noteOn(60, 0.5f);
        VoiceDisplay shown;
        for (int block = 0; block < 50; ++block) {
            rig.render(0.001);
            shown = rig.bank->displayVoice(0, Block64::filled(0.5f));
        }
        EXPECT_NEAR(shown.envelopes[1].level, 0.5, 0.01) << used;
        EXPECT_NEAR(shown.envelopes[2].level, 0.5, 0.01) << used;
        EXPECT_EQ(shown.note, 60.0f);
    }
}

}  // namespace
}  // namespace virela::test

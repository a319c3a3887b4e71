/*
 * Renders a short phrase with modulation routes patched in and compares the audio with a render
 * that differs in one respect. livelyTake builds a sound that gives sources and targets something
 * to work on, takeFor adds what a particular target needs, and effectDb renders the result twice,
 * at a route amount of zero and at a real one, to get the level of the difference. The tests hold
 * such levels against thresholds, except the last one, which demands equal samples at several
 * buffer sizes.
 */
#include "tests/module/Take.h"

namespace virela::test {
namespace {

constexpr double kSeconds = 0.5;

// A short phrase on a sound in which every source moves and every stage has something to work on.
Take livelyTake() {
    // The text closes a brace it does not open: each use below puts its own key and opening brace
    // in front.
    const std::string lane = R"("enabled":true,"runMode":0,"freeRate":40,"stepCount":8,)"
                             R"("steps":[0.9,0.7,1,0.6,0.8,0.4,0.9,0.7]})";
    Take take;
    // Begins with a comma because it is appended to members that are already there.
    take.stateMembers += R"(,"ratioSeq":{)" + lane + R"(,"seqLane1":{)" + lane +
                         R"(,"localTuning":{"intervals":[1,1.125,1.25,1.5,1.75],"period":2},)"
                         R"("selectedDegrees":[[0,0],[2,0],[3,0]])";
    take.set({{kParamFMIndex, 0.1},
              {kParamFold, 2.5},
              {kParamShapeMode, 1},
              {kParamShape, 0.3},
              {kParamCutoffA, 1500},
              {kParamCutoffB, 2500},
              {kParamAttack, 0.03},
              {kParamDecay, 0.1},
              {kParamSustain, 0.5},
              {kParamRelease, 0.2},
              {kParamExpression, 1},
              {kParamPressureTarget, 0},
              {kParamSlideTarget, 0},
              {kParamLfo1Rate, 0.8},
              {kParamLfo2Rate, 0.7},
              {kParamEnv2Decay, 0.1},
              {kParamEnv3Decay, 0.1}});
    // Pressure and controller 74 are sent on channel 1, the note's own channel. The note ends at
    // 0.3 s, which leaves 0.2 s of the take for the release.
    return take.at(0.0, hosting::noteOnEvent(56, 0.7, 1))
        .at(0.02, hosting::midiEvent({0xD1, 100, 0}))
        .at(0.02, hosting::midiEvent({0xB1, 74, 120}))
        .at(0.3, hosting::noteOffEvent(56, 1));
}

// How much one route changes a take, against the same route at an amount of 0.
double effectDb(Take take, int slot, ModSource source, ModTarget target) {
    // The take is a copy, so a route patched here does not stay in the caller's sound. Both
    // renders use the same slot and differ only in the amount.
    const std::vector<float> without = take.route(slot, source, target, 0.0).render(kSeconds);
    const bool countsDegrees = target == ModTarget::PitchRest || target == ModTarget::PitchDepth;
    const std::vector<float> with = take.route(slot, source, target, countsDegrees ? 0.01 : 0.4).render(kSeconds);
    EXPECT_TRUE(allFinite(with));
    // Both renders have to sound, or a route that merely silences the take would pass for an
    // audible effect.
    EXPECT_GT(rms(without), 0.001);
    EXPECT_GT(rms(with), 0.0001) << "silenced by " << kModTargetNames[indexOf(target)];
    return differenceDb(with, without);
}

// -36 dB is an amplitude ratio of about 0.016.
constexpr double kAudibleDb = -36.0;

TEST(Matrix, ARouteThatLeadsNowhereChangesNothing) {
    EXPECT_LT(effectDb(livelyTake(), 0, ModSource::None, ModTarget::Fold), -120.0);
    EXPECT_LT(effectDb(livelyTake(), 0, ModSource::Env1, ModTarget::None), -120.0);
    EXPECT_LT(effectDb(livelyTake(), 0, ModSource::Modulator, ModTarget::CutoffA), -100.0);
    EXPECT_LT(effectDb(livelyTake().set({{kParamMod1Side, 2}}), 0, ModSource::Env1, ModTarget::Fold), -120.0);
}

TEST(Matrix, EverySourceIsHeardWhetherSharedOrRunInEachVoice) {
    for (const int voiceMode : {0, 1, 2}) {
        Take take = livelyTake();
        take.set({{kParamLfo1Voice, voiceMode}, {kParamLfo2Voice, voiceMode}, {kParamMotion2Voice, voiceMode}});
        for (int source = 1; source < kModSourceCount; ++source) {
            // The remainder spreads the sources over the slots, so the test does not lean on slot
            // 0 alone.
            EXPECT_GT(effectDb(take, source % kModSlotCount, static_cast<ModSource>(source), ModTarget::Fold),
                      kAudibleDb)
                << kModSourceNames[source] << " in voice mode " << voiceMode;
        }
    }
}

// Puts into the sound what a target acts on.
Take takeFor(ModTarget target) {
    using enum ModTarget;
    Take take = livelyTake();
    const auto isAmong = [&](std::initializer_list<ModTarget> targets) {
        return std::ranges::count(targets, target) > 0;
    };
    // The comparison relies on the enum listing these targets in one run. The second oscillator is
    // turned up so that its settings act on something heard.
    if (target >= AnalogOsc2Wave && target <= AnalogDetune) take.set({{kParamOscType, 1}, {kParamAnOsc2Level, 0.5}});
    if (isAmong({LpgTone, LpgResponse, LpgRing})) take.set({{kParamLpg, 1}, {kParamLpgTone, 3}});
    // An envelope's times are heard only if the envelope moves something, so it gets a route to
    // Fold. That sits in slot 1, as slot 0 holds the route under test.
    if (isAmong({Env2Attack, Env2Decay, Env2Sustain, Env2Release})) take.route(1, ModSource::Env2, Fold, 0.7);
    if (isAmong({Env3Attack, Env3Decay, Env3Sustain, Env3Release})) take.route(1, ModSource::Env3, Fold, 0.7);
    // The distance from Slot1Amount is the slot whose amount is the target. Its route starts at 0,
    // so it is heard only once the tested route raises that amount.
    if (target >= Slot1Amount && target < LpgTone)
        take.route(indexOf(target) - indexOf(Slot1Amount), ModSource::Lfo1, Fold, 0.0);
    return take;
}

TEST(Matrix, EveryTargetIsHeard) {
    for (int number = 1; number < kModTargetCount; ++number) {
        const auto target = static_cast<ModTarget>(number);
        // takeFor puts the route for Slot1Amount in slot 0, so the tested route has to move to
        // slot 1 or it would overwrite it.
        const int slot = target == ModTarget::Slot1Amount ? 1 : 0;
        const ModSource source = target == ModTarget::RatioSteps ? ModSource::Motion1 : ModSource::Velocity;
        EXPECT_GT(effectDb(takeFor(target), slot, source, target), kAudibleDb) << kModTargetNames[number];
    }
}

TEST(Matrix, ASharedLfoMovesEachSectionAsFarAsAVoicesOwnCopyDoes) {
    for (int number = indexOf(ModTarget::CutoffA); number <= indexOf(ModTarget::Noise); ++number) {
        // The pulse pattern stands at its top for all of the take.
        Take take = livelyTake();
        take.set({{kParamLfo1Rate, 0}, {kParamLfo1Pattern, 2}, {kParamLfo1PhaseOff, 0.2}, {kParamExpression, 0}});
        take.events.clear();
        take.note(56, 0.7, 0.2);
        const std::vector<float> plain = take.render(kSeconds);
        const std::vector<float> shared =
            take.route(0, ModSource::Lfo1, static_cast<ModTarget>(number), 0.2).render(kSeconds);
        const std::vector<float> own = take.set({{kParamLfo1Voice, 1}}).render(kSeconds);
        // The bound is relative: if the route changes the plain take by -30 dB, the two LFO kinds
        // must agree to below -50 dB.
        EXPECT_LT(differenceDb(own, shared), differenceDb(plain, shared) - 20.0) << kModTargetNames[number];
    }
}

TEST(Matrix, AFullyPatchedSoundIsTheSameAtEveryBufferSize) {
    Take take = livelyTake();
    take.set({{kParamVoiceCount, 2}, {kParamLfo2Voice, 2}, {kParamMotion2Voice, 1}, {kParamLpg, 1}, {kParamGlide, 30}});
    // The remainder is taken before 1 is added, so slots 0 to 4 go to targets 1, 4, 7, 10 and 3.
    for (int slot = 0; slot < kModSlotCount; ++slot)
        take.route(slot, static_cast<ModSource>(1 + slot), static_cast<ModTarget>(1 + slot * 3 % 10), 0.1);
    // Notes last 0.1 s and start 0.031 s apart, so up to four overlap while the voice count is 2.
    for (int n = 0; n < 12; ++n) take.note(50 + n, 0.5, 0.031 * n, 0.031 * n + 0.1);

    const std::vector<float> expected = take.render(kSeconds, 64);
    ASSERT_GT(rms(expected), 0.001);
    for (const std::uint32_t size : {1u, 63u, 480u, 4096u})
        EXPECT_TRUE(take.render(kSeconds, size) == expected) << size;
}

}  // namespace
}  // namespace virela::test

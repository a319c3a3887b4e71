/*
 * Checks how the kit maps keys to pads, how a pad's patch combines with the live sound, and how
 * auditions and stored settings behave. All tests but the last load pads into a rig's engine, play
 * a key or queue an audition, and then measure the sound or read the activity bits of the latest
 * frame. Pads follow one another upward from the base key, which is 36 unless a test moves it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/engine/EngineRig.h"

namespace virela::test {
namespace {

// Marks only the named fields as present, so that a pad leaves the others to the live sound;
// EngineRig::patch marks them all.
PatchSlot padWith(ParamList params) {
    PatchSlot slot{.valid = true};
    for (const auto& [index, value] : params) {
        slot.value[index] = value;
        slot.present[index] = true;
    }
    return slot;
}

double brightness(const Stereo& sound) { return Spectrum(sound.left, EngineRig::kRate).centroidHz(); }

TEST(Kit, EachPadPlaysItsOwnPatchAtItsRootAndTheRestFollowsTheLiveSound) {
    EngineRig rig;
    Kit& kit = rig.engine.kit();
    kit.setAfxMode(true);
    kit.loadKitPad(0, padWith({}), 69);
    kit.loadKitPad(3, padWith({{kParamFold, 6}}), 69);
    // Pad 23 sits on key 59. Its root of 57 means 220 Hz, and its octave raises that to 440 Hz.
    kit.loadKitPad(23, padWith({{kParamOctave, 1}}), 57);

    const Stereo plain = rig.play(36);
    EXPECT_NEAR(cents(rig.pitchOf(plain), 440.0), 0.0, 10.0);
    EXPECT_NEAR(cents(rig.pitchOf(rig.play(59)), 440.0), 0.0, 10.0);

    const double folded = brightness(rig.play(39));
    EXPECT_GT(folded, 1.5 * brightness(plain));
    // Pad 0 names no fold of its own, so raising the live one must make it as bright as pad 3.
    rig.set({{kParamFold, 6}});
    EXPECT_NEAR(brightness(rig.play(36)) / folded, 1.0, 0.1);

    kit.setAfxMode(false);
    rig.set({{kParamFold, 1}});
    // With the mode off, key 39 sounds at its own pitch: 440 * 2^((39 - 69) / 12) = 77.78 Hz.
    EXPECT_NEAR(cents(rig.pitchOf(rig.play(39)), 77.78), 0.0, 10.0);
}

// While the first lane sets the ratio outright, a pad keeps its own ratio in proportion to the live one.
TEST(Kit, APadScalesTheRatioThatTheFirstLaneSets) {
    EngineRig rig({{kParamRatio, 2}, {kParamFMIndex, 0.1}});
    rig.engine.kit().setAfxMode(true);
    rig.engine.kit().loadKitPad(0, padWith({{kParamRatio, 1}}), 69);
    rig.startLane(kRatioLane, LaneRunMode::Free, {0.8f});  // a ratio of 8
    rig.engine.lanes().ratioModes().absolute.store(true);
    rig.cable(0, ModSource::Motion1, ModTarget::RatioSteps, 1.0);

    // The upper sideband lies at (1 + ratio) times the note.
    const Spectrum spectrum(rig.play(36).left, EngineRig::kRate);
    // The lane's 8 times the pad's 1 over the live 2 gives 4, which puts the sideband at 5 * 440 =
    // 2200 Hz. The search starts at 1980 Hz to pass over the note itself.
    EXPECT_NEAR(spectrum.peakHz(4.5 * 440.0, 9.5 * 440.0) / 440.0 - 1.0, 1.0 * 8.0 / 2.0, 0.02);
}

TEST(Kit, APadHasItsOwnLevelAndPan) {
    EngineRig rig;
    Kit& kit = rig.engine.kit();
    kit.setAfxMode(true);
    kit.loadKitPad(0, padWith({}), 93);  // far above the range in which the bass is made mono
    const double centre = rms(rig.play(36).right);

    kit.setKitPadLevel(0, 0.5f);
    kit.setKitPadPan(0, 1.0f);
    const Stereo panned = rig.play(36);
    EXPECT_NEAR(rms(panned.right) / centre, 0.5 * 1.18992, 0.02);
    EXPECT_LT(rms(panned.left), 0.06 * rms(panned.right));
}

TEST(Kit, AnAuditionSoundsBrieflyAndLightsItsPad) {
    EngineRig rig;
    Kit& kit = rig.engine.kit();
    kit.setAfxMode(true);
    kit.setKitBaseKey(48);
    kit.loadKitPad(5, padWith({}), 69);

    // More requests than can wait must not cancel the ones that do.
    for (int i = 0; i < 16; ++i) kit.queuePadTrigger(5);
    rig.render(0.04);
    // The bit is that of the pad's index, whatever the base key.
    EXPECT_EQ(rig.frame().padActivity, 1u << 5);
    rig.render(0.5);

    kit.queuePadTrigger(5);
    // 111 blocks last 148 ms, and the release must come within the next one.
    rig.renderBlocks(111);
    EXPECT_NE(rig.frame().displayVoice.envelopes[0].stage, EnvelopeStage::Release);
    rig.renderBlocks();
    EXPECT_EQ(rig.frame().displayVoice.envelopes[0].stage, EnvelopeStage::Release);
    rig.render(0.5);
    EXPECT_EQ(rig.frame().padActivity, 0u);
}

TEST(Kit, ANinthAuditionEndsTheFirstAndNoneIsLeftHanging) {
    EngineRig rig;
    Kit& kit = rig.engine.kit();
    kit.setAfxMode(true);
    for (int pad = 0; pad < 9; ++pad) {
        kit.loadKitPad(pad, padWith({}), 60 + pad);
        kit.queuePadTrigger(pad);
        rig.renderBlocks();
    }
    rig.render(0.1);
    // Bits 1 to 8 are set, and bit 0, that of the first pad, is clear.
    EXPECT_EQ(rig.frame().padActivity, 0b1'1111'1110u);
    rig.render(0.5);
    EXPECT_EQ(rig.frame().padActivity, 0u);
}

TEST(Kit, SettingsAreKeptFiniteAndInRange) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    const auto kit = std::make_unique<Kit>();
    kit->loadKitPadFull(3, padWith({{kParamCutoffA, kNan}, {kParamRatio, 1e30}, {kParamClickAmt, 1}}), 200, 7.5f, kNan);
    // The later setters and clear must change the pad in place, since the test goes on reading it
    // through this reference.
    const KitPad& pad = *kit->getKitPad(3);
    // NaN gives way to a fixed value, while a number out of range goes to the nearest limit: 1e30
    // to 16, key 200 to 127, level 7.5 to 4.
    EXPECT_EQ(pad.slot.value[kParamCutoffA], 4500);
    EXPECT_EQ(pad.slot.value[kParamRatio], 16);
    EXPECT_EQ(pad.slot.value[kParamClickAmt], 0);
    EXPECT_EQ(std::tuple(pad.rootKey, pad.level, pad.pan), std::tuple(127, 4.0f, 0.0f));
    kit->setKitPadLevel(3, kNan);
    kit->setKitPadPan(3, -1e30f);
    kit->setKitPadNote(3, -5);
    EXPECT_EQ(std::tuple(pad.rootKey, pad.level, pad.pan), std::tuple(0, 1.0f, -1.0f));
    EXPECT_EQ(kit->getKitPad(24), nullptr);

    kit->clear();
    EXPECT_FALSE(pad.slot.valid);
    EXPECT_EQ(pad.rootKey, 39);
}

}  // namespace
}  // namespace virela::test

/*
 * Builds saved states and kit files byte by byte, loads them into a rig and checks what each
 * format version yields, from the bare value list up to version 12. A blob is a head with values
 * and JSON, followed by the kit, line and groove sections in that order, and sections that a
 * version lacks leave defaults behind. The later tests feed in damaged data: a refused blob must
 * change nothing, while a damaged part of an accepted one must not cost the rest. Comparing the
 * bytes of save() before and after is how they detect a change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Modulation.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "plugin/state/Migrations.h"
#include "tests/plugin/CoreRig.h"
#include "tests/support/SavedData.h"

namespace virela::test {
namespace {

// A newest-version head with all 303 values and no sections after it.
std::string withJson(const std::string& json, const Values& values = {}) { return blobHead(12, 303, values, json); }

TEST(OldStates, EveryVersionGivesWhatItHolds) {
    // The JSON takes effect from version 3 on, which is why the flags and the side below depend on
    // that version.
    const std::string json = R"({"glideMode":"smooth","snapshotADsp":{"keyTrackA":0.5,"velAmp":0.5,"feedback":0.5}})";
    for (int version = 1; version <= 12; ++version) {
        SCOPED_TRACE(version);
        std::string blob =
            blobHead(version, 150, {{kParamCutoffA, 777.0}, {kParamLfo1ModeUI, 2}, {kParamFilterSat, 0.3}}, json);
        // The head announces two pads: the zero byte is the empty pad 0, and the pad with data is
        // pad 1. The sections have to be appended in this order.
        if (version >= 4) blob += kitHead(48, 2) + u8(0) + padBytes(version, 150, {{kParamFilterSat, 0.6}});
        if (version >= 8) blob += lineBytes();
        if (version >= 9) blob += grooveBytes();
        CoreRig rig;
        ASSERT_TRUE(rig.load(blob));

        EXPECT_EQ(rig.param(kParamCutoffA), 777.0);
        EXPECT_EQ(rig.param(kParamMod1Source), 0.0);
        // The blob holds one saturation value, and the second filter takes it over.
        EXPECT_EQ(rig.param(kParamFilterSatB), 0.3);
        // Mode 2 of a blob up to version 3 is read as 1. Later blobs keep the number.
        EXPECT_EQ(rig.param(kParamLfo1ModeUI), version <= 3 ? 1.0 : 2.0);
        // Version 1 has no controller map and keeps the usual one, with 74 on the cutoff. Later
        // heads bring their own, with 1 on the fold and 74 free.
        EXPECT_EQ(rig.core().midiLearn.ccMap()[1], version >= 2 ? kParamFold : -1);
        EXPECT_EQ(rig.core().midiLearn.ccMap()[74], version >= 2 ? -1 : kParamCutoffA);
        EXPECT_EQ(rig.engine().flags().glideSmooth.load(), version >= 3);
        EXPECT_EQ(rig.engine().flags().envFeel.load(), version < 3);
        EXPECT_FALSE(rig.side(kSideB).valid);

        const PatchSlot side = rig.side(kSideA);
        ASSERT_EQ(side.valid, version >= 3);
        if (side.valid) {
            // The three parameters changed to a bipolar range in versions 10, 11 and 12. An older
            // 0.5 is first moved to (1 + 0.5) / 2 = 0.75, which is 0.5 on the scale from -1 to 1.
            // In a newer state 0.5 is already the middle of that scale, so it reads as 0.
            EXPECT_EQ(side.value[kParamKeyTrackA], version < 10 ? 0.5 : 0.0);
            EXPECT_EQ(side.value[kParamVelAmp], version < 11 ? 0.5 : 0.0);
            EXPECT_EQ(side.value[kParamFeedback], version < 12 ? 0.5 : 0.0);
        }

        const KitPad& pad = *rig.engine().kit().getKitPad(1);
        // Without a kit section the base key stays at 36 and pad 1 is empty.
        EXPECT_EQ(rig.engine().kit().kitBaseKey(), version >= 4 ? 48 : 36);
        ASSERT_EQ(pad.slot.valid, version >= 4);
        if (pad.slot.valid) {
            EXPECT_EQ(pad.rootKey, 50);
            // Pads before version 5 carry no level and play at full level.
            EXPECT_EQ(pad.level, version >= 5 ? 0.5f : 1.0f);
            EXPECT_EQ(pad.slot.value[kParamFilterSatB], 0.6);
            EXPECT_FALSE(pad.slot.present[kParamOscType]);
            EXPECT_EQ(pad.slot.lanes[1].steps[1], 0.75f);
            // Pads before version 7 do not say that degrees are absolute, and are read as
            // relative.
            EXPECT_EQ(pad.slot.lanes[1].absDegrees, version >= 7);
            EXPECT_EQ(pad.slot.lane1Target, LaneTarget::CutoffB);
        }
        EXPECT_EQ(rig.engine().patterns().getLineState().seed, version >= 8 ? 77u : 0u);
        EXPECT_EQ(rig.engine().patterns().getLineState().pitch[0], version >= 8 ? 0x1234 : 0);
        EXPECT_EQ(rig.engine().patterns().getGroove().noteStart[1], version >= 9 ? 1.5f : 0.0f);
    }
}

TEST(OldStates, TheNewestVersionIsWrittenByteForByte) {
    const Values values{{kParamCutoffA, 777.0}};
    // One filled pad and 23 zero bytes make up the 24 pads, since an empty pad is a single byte.
    const std::string sections =
        kitHead(48, 24) + padBytes(12, 303, values) + std::string(23, '\0') + lineBytes() + grooveBytes();
    CoreRig rig;
    ASSERT_TRUE(rig.load(blobHead(12, 303, values) + sections));
    // The loaded blob had no JSON but a save writes one, so the expected head takes the rig's
    // current text. Comparing inside EXPECT_TRUE keeps the binary data out of a failure message.
    EXPECT_TRUE(rig.save() == blobHead(12, 303, values, rig.core().state.buildStateJson()) + sections);
    EXPECT_TRUE(rig.core().state.buildStateJson().starts_with(R"({"windowWidth":840,"windowHeight":480,)"));
}

TEST(OldStates, TheBareBlobLoadsAndItsSectionModulationBecomesACable) {
    CoreRig rig;
    // These are 47 values with no head in front, so no version is given and the LFO mode 2 becomes
    // 1, as in the early versions.
    ASSERT_TRUE(rig.load(valueBytes(47, {{kParamFold, 3.0}, {kParamLfo2ModeUI, 2}, {kParamModFoldEnd, 0.5}})));
    EXPECT_EQ(rig.param(kParamFold), 3.0);
    EXPECT_EQ(rig.param(kParamLfo2ModeUI), 1.0);
    EXPECT_EQ(rig.param(kParamModFoldEnd), 0.0);
    // The retired amount is cleared and becomes the first cable instead, at half its number: 0.5
    // turns into 0.25.
    EXPECT_EQ(rig.param(kParamMod1Source), indexOf(ModSource::Lfo2));
    EXPECT_EQ(rig.param(kParamMod1Amount), 0.25);
    EXPECT_TRUE(rig.core().state.legacyEnvelope());
}

TEST(OldStates, TheRetiredEnvelopeModelIsConvertedOnlyInDataThatCanHaveIt) {
    const Values values{{kParamEnvModel, 1}, {kParamDecay, 0.8}, {kParamSustain, 0.5}};
    // Only version 5 with 103 values is converted. One value more or the next version means that a
    // model of 1 is meant as it stands.
    for (const auto& [version, count, converted] : {std::tuple{5, 103, true}, {5, 104, false}, {6, 103, false}}) {
        CoreRig rig;
        ASSERT_TRUE(rig.load(blobHead(version, count, values, R"({"snapshotBDsp":{"envModel":1,"decay":1}})") +
                             kitHead(36, 1) + padBytes(version, count, values)));
        EXPECT_EQ(rig.core().state.legacyEnvelope(), converted);
        // Conversion sets the sustain to zero and lets the release take the decay, here 0.8.
        // Unconverted data keeps its sustain of 0.5 and gets the release of 0.4 that it did not
        // store.
        EXPECT_EQ(rig.param(kParamSustain), converted ? 0.0 : 0.5);
        EXPECT_EQ(rig.param(kParamRelease), converted ? 0.8 : 0.4);
        EXPECT_EQ(rig.param(kParamEnvModel), converted ? 0.0 : 1.0);
        // In the side's JSON the decay is normalized, and its 1 is 2.0 in plain units. The pad
        // holds plain values, so its release is 0.8 again.
        EXPECT_EQ(rig.side(kSideB).value[kParamRelease], converted ? 2.0 : 0.4);
        EXPECT_EQ(rig.engine().kit().getKitPad(0)->slot.value[kParamRelease], converted ? 0.8 : 0.4);
    }
}

TEST(OldStates, OnlyTheSnapshotsOwnNumbersAreMovedIntoTheBipolarRange) {
    // These have the right names in the wrong places: at the root, in an object one level down,
    // and inside a string with escaped quotes. The text has to come through unchanged.
    const std::string untouched =
        R"("keyTrackA":0.3,"x":{"snapshotA":{"velAmp":0}},"s":"\"snapshotA\":{\"velAmp\":0",)";
    // A number is limited to 0 to 1 and then moved by (1 + v) / 2: 0.3 gives 0.65, 1.5 gives 1 and
    // -2 gives 0.5. An object nested in the snapshot is left alone as well.
    EXPECT_EQ(
        migrateStateJson(
            "{" + untouched + R"("snapshotA":{"keyTrackA":0.3,"velAmp":1.5,"feedback":-2,"a":{"velAmp":0}}}})", 9),
        "{" + untouched +
            R"("snapshotA":{"keyTrackA":0.65000000000000002,"velAmp":1,"feedback":0.5,"a":{"velAmp":0}}}})");
}

TEST(OldStates, SidesWithoutAuthorityTakeTheLiveEnvelopesAndLocks) {
    // The text has no opening brace, so that a test can put another member in front of it.
    const std::string sides = R"("filterLockB":true,"snapshotADsp":{"env1Hold":0.1,"attack":0.5,"decay":0,"__lockB":0},
                                 "snapshotBDsp":{"env1Hold":0.2,"attack":0.5,"decay":1}})";
    const Values live{{kParamEnv1Hold, 1.5}, {kParamAttack, 0.05}};
    CoreRig rig;
    ASSERT_TRUE(rig.load(withJson("{" + sides, live)));
    for (const int side : {kSideA, kSideB}) {
        // Hold and attack come from the live values and override what the sides hold. The lock of
        // the whole state also wins over the 0 that side A has for it.
        EXPECT_EQ(rig.side(side).value[kParamEnv1Hold], 1.5);
        EXPECT_EQ(rig.side(side).value[kParamAttack], 0.05);
        EXPECT_EQ(rig.side(side).filterLock[1], true);
    }
    // The decay is not taken over: side B keeps its own 1, which is 2.0 in plain units.
    EXPECT_EQ(rig.side(kSideB).value[kParamDecay], 2.0);

    ASSERT_TRUE(rig.load(withJson(R"({"morphAuthority":1,)" + sides, live)));
    // With authority the side's own hold counts again, 0.2 in the JSON and 0.4 in plain units.
    EXPECT_EQ(rig.side(kSideB).value[kParamEnv1Hold], 0.4);
}

TEST(OldStates, LanesAreReadMemberByMemberAndWiredUpUnlessTheyAlreadyAre) {
    CoreRig rig;
    rig.engine().lanes().setSeqRunMode(kRatioLane, 3);
    const std::string lanes =
        R"("ratioSeq":{"freeRate":100,"delayMul":99,"syncDiv":1e99,"steps":[0.5,"x",2],"stepCount":3},
        "seqLane1":{"enabled":true,"target":2,"delayDiv":0.5,"delayMul":-1e99},"selectedDegrees":[[3,1],[3,0],7,[5,2]]})";
    ASSERT_TRUE(rig.load(withJson("{" + lanes)));
    const LaneTiming ratio = rig.engine().lanes().timing(kRatioLane);
    EXPECT_EQ(ratio.runMode, LaneRunMode::TempoSync);
    EXPECT_EQ(ratio.storedRate, 50.0f);
    // The multiplier counts only beside a delayDiv. Here 99 stands alone and is dropped for 1,
    // while the other lane has both and its -1e99 is limited to -64.
    EXPECT_EQ(ratio.delayMul, 1);
    EXPECT_EQ(ratio.syncDiv, 18);
    // A step that is not a number becomes 0 and keeps its place, and the 2 is limited to 1.
    EXPECT_EQ(rig.engine().lanes().pattern(kRatioLane).steps, (std::array<float, 8>{0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(rig.engine().lanes().timing(kTargetLane).delayMul, -64);
    EXPECT_EQ(printJson(jsonMember(rig.stateJson().get(), "selectedDegrees")), "[[3,1],[3,0],[5,2]]");
    // The lanes are connected through cables, one for the target lane and one for the ratio lane.
    // The motionCables member below says that this was done already, so no cable is added again.
    EXPECT_EQ(rig.param(kParamMod1Target), indexOf(ModTarget::CutoffA));
    EXPECT_EQ(rig.param(kParamMod2Target), indexOf(ModTarget::RatioSteps));

    ASSERT_TRUE(rig.load(withJson(R"({"motionCables":1,)" + lanes)));
    EXPECT_EQ(rig.param(kParamMod1Target), 0.0);
}

TEST(OldStates, ATuningThatIsOnlyNamedComesFromTheTuningsFolderAlone) {
    const std::string base = platform::roamingDataFolder() + "/Tavros/Virela";
    ASSERT_FALSE(platform::createFolders(base + "/Tunings"));
    // The second file really exists one level above the tunings folder, so a name with a step
    // upwards would find it if such steps were followed.
    const std::array paths{"/Tunings/old fifths.scl", "/outside.scl"};
    for (const char* path : paths) ASSERT_FALSE(platform::writeNewFile(base + path, "x\n2\n3/2\n2/1\n"));

    CoreRig rig;
    ASSERT_TRUE(rig.load(withJson(R"({"tuningFile":"old fifths.scl"})")));
    ASSERT_TRUE(rig.engine().tuning().copyTuning());
    EXPECT_EQ(rig.engine().tuning().copyTuning()->interval[1], 1.5);
    EXPECT_EQ(rig.engine().tuning().copyTuning()->name.view(), "old fifths");

    for (const std::string name : {"../outside", "gone"}) {
        // The load succeeds although the tuning cannot be found. The tuning loaded before is
        // removed, and the name stays in the state, so a later save does not lose it.
        ASSERT_TRUE(rig.load(withJson(R"({"tuningFile":")" + name + R"("})")));
        EXPECT_FALSE(rig.engine().tuning().copyTuning());
        EXPECT_EQ(jsonString(jsonMember(rig.stateJson().get(), "tuningFile")), name);
    }
    for (const char* path : paths) platform::removeEntry(base + path);
}

TEST(DamagedStates, ARefusedBlobChangesNothing) {
    Values crowded{{kParamModFoldEnd, 0.5}, {kParamModRatioEnd, 0.5}};
    // 15 of the 16 cable slots are taken, and the two retired amounts need one cable each, so the
    // conversion has no room and the last blob is refused.
    for (int slot = 0; slot < 15; ++slot) crowded[modSlotParams(slot).source] = 1;
    const std::string whole = withJson(R"({"samplePath":"other.wav","windowWidth":9,"windowHeight":9})");
    // The bare form is strict: an extra byte, a fold above 8 or a NaN refuses it. The count
    // 0x2000'0000 is chosen because that many values of eight bytes make 2^32 bytes, which is 0 in
    // 32 bits.
    const std::string refused[] = {"",
                                   "VRLX" + u32(12),
                                   valueBytes(47, {}) + u8(0),
                                   valueBytes(47, {{kParamFold, 9.0}}),
                                   valueBytes(47, {{kParamFold, NAN}}),
                                   whole.substr(0, 2500),
                                   whole.substr(0, whole.size() - 1),
                                   "VRLX" + u32(12) + u32(0x2000'0000) + whole,
                                   withJson(R"({"samplePath":"other.wav"})", crowded) + kitHead(48, 0)};
    CoreRig rig;
    std::mt19937 random(5);
    // Edits many parts of the state first, so that a blob applied in part would show in the
    // comparison.
    for (int edit = 0; edit < 40; ++edit) editAtRandom(rig, random);
    const std::string before = rig.save();
    for (const std::string& blob : refused) {
        EXPECT_FALSE(rig.load(blob)) << blob.size();
        EXPECT_TRUE(rig.save() == before) << blob.size();
        EXPECT_FALSE(rig.engine().postLoad().isOpen());
    }
}

TEST(DamagedStates, AnUnusableStateJsonCostsNeitherTheSectionsNorLaterSaves) {
    // 65 levels are one more than the 64 that are accepted.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    for (const std::string& json : {std::string("{broken"), std::string("[1]"), deep, std::string(2'000'000, ' ')}) {
        CoreRig rig;
        // The head has seven values more than there are parameters, and they have to be skipped
        // for the sections behind to be read at the right place.
        ASSERT_TRUE(rig.load(blobHead(12, 310, {{kParamGain, INFINITY}, {kParamFold, 99.0}}, json) + kitHead(200, 0) +
                             lineBytes(3) + grooveBytes()));
        EXPECT_EQ(rig.param(kParamGain), 0.1);
        // A versioned blob limits a fold of 99 to 8, where the bare form refuses 9.
        EXPECT_EQ(rig.param(kParamFold), 8.0);
        EXPECT_EQ(rig.engine().kit().kitBaseKey(), 127);
        EXPECT_FALSE(rig.engine().patterns().getLineState().exists());
        // The groove comes after the line, so finding it shows that the reader kept its place
        // through an unusable line.
        EXPECT_EQ(rig.engine().patterns().getGroove().noteCount, 2);

        // Text that could not be read must not be written back, or the flag set here would be lost
        // with it at the next load.
        rig.engine().setGlideSmooth(true);
        CoreRig restored;
        ASSERT_TRUE(restored.load(rig.save()));
        EXPECT_TRUE(restored.engine().flags().glideSmooth.load());
    }
}

TEST(DamagedStates, AnyDamageEitherLoadsAndPlaysOrIsRefused) {
    CoreRig rig;
    std::mt19937 random(11);
    for (int edit = 0; edit < 60; ++edit) editAtRandom(rig, random);
    const std::string sound = rig.save();
    rig.activate();
    for (int round = 0; round < 100; ++round) {
        std::string blob = sound;
        for (int hit = 0; hit < 12; ++hit) {
            char& byte = blob[random() % blob.size()];
            // Damage to the digits of the state JSON leaves it readable, so that its values get through.
            const bool inText = byte >= ' ' && byte <= '}';
            // Digits turn into another digit, an e or a minus sign, and bytes outside the text
            // range into random ones. Other characters stay, so a hit on a key or a brace has no
            // effect.
            if (!inText || (byte >= '0' && byte <= '9'))
                byte = inText ? "0123456789e-"[random() % 12] : static_cast<char>(random());
        }
        // The result is ignored because both outcomes are allowed. The rig is reused, so each blob
        // loads over what the earlier ones left.
        rig.load(blob);
        for (const float sample : rig.process(256, {hosting::noteOnEvent(60, 1.0)})) ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST(KitFiles, EveryVersionLoadsAndReplacesTheWholeKit) {
    CoreRig rig;
    Kit& kit = rig.engine().kit();
    for (const int version : {1, 2, 3}) {
        // Fills a pad that the file does not have. It must be empty after the load.
        kit.loadKitPad(7, rig.side(kSideA), 60);
        // Kit file versions 1 to 3 use the pad layouts of state versions 5 to 7, hence the 4
        // added. With 103 values the first one therefore has its envelope model converted. The
        // base key -5, the 999 steps and the target -4 are each brought to the nearest limit.
        ASSERT_TRUE(loadKitFile(
            kit, "VKIT" + u32(version) + kitHead(-5, 1) + padBytes(version + 4, 103, {{kParamEnvModel, 1}}, 999, -4)));
        const KitPad& pad = *kit.getKitPad(0);
        EXPECT_EQ(pad.pan, -0.25f);
        EXPECT_EQ(pad.slot.value[kParamEnvModel], version == 1 ? 0.0 : 1.0);
        EXPECT_EQ(pad.slot.lanes[0].stepCount, 8);
        EXPECT_EQ(pad.slot.lane1Target, LaneTarget::Fm);
        EXPECT_EQ(kit.kitBaseKey(), 0);
        EXPECT_FALSE(kit.getKitPad(7)->slot.valid);
    }
}

TEST(KitFiles, AForeignFileChangesNothingAndADamagedOneNeverLeavesTheOldKit) {
    CoreRig rig;
    Kit& kit = rig.engine().kit();
    const std::string pad = padBytes(7, 303, {});
    // Two filled pads and 22 empty ones make 24, so that a save gives back exactly this text.
    const std::string file = "VKIT" + u32(3) + kitHead(40, 24) + pad + pad + std::string(22, '\0');
    // Kit mode off, base key 36 and 24 empty pads, as the file format writes them.
    const std::string cleared = "VKIT" + u32(3) + u8(0) + u32(36) + u32(24) + std::string(24, '\0');
    // A wrong mark or an unknown version is found before anything is changed, so the old kit
    // stays. A file that breaks off, or a count of 1025 pads, is found later and leaves an empty
    // kit.
    const std::pair<std::string, std::string> cases[] = {{"XKIT" + file.substr(4), file},
                                                         {"VKIT" + u32(4) + file.substr(8), file},
                                                         {file.substr(0, 15), cleared},
                                                         {"VKIT" + u32(3) + kitHead(50, 1025) + pad, cleared}};
    for (const auto& [damaged, expected] : cases) {
        ASSERT_TRUE(loadKitFile(kit, file));
        EXPECT_FALSE(loadKitFile(kit, damaged));
        EXPECT_TRUE(writeKitFile(kit) == expected) << damaged.size() << " bytes";
    }

    ASSERT_TRUE(loadKitFile(kit, file));
    // Pad 1 announces far more data than the file has. The load still succeeds with pad 0 and the
    // new base key, and pad 1 ends up empty.
    ASSERT_TRUE(loadKitFile(kit, "VKIT" + u32(3) + kitHead(41, 24) + pad + u8(1) + u16(50) + u32(0xFFFF'FFFF) + pad));
    EXPECT_TRUE(kit.getKitPad(0)->slot.valid);
    EXPECT_FALSE(kit.getKitPad(1)->slot.valid);
    EXPECT_EQ(kit.kitBaseKey(), 41);
}

}  // namespace
}  // namespace virela::test

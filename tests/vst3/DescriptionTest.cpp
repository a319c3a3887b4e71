/*
 * Checks what the built VST3 module tells a host about itself before any sound is played. The
 * first test goes from the module's exports through its factory to an instance's buses, latency
 * and note expressions. The second walks the whole parameter list, comparing the instrument's own
 * entries with the paramSpecs table, then converts a few values to and from text. Both ask through
 * the interfaces that a host uses, so a change to an id, name or count shows up here.
 */
#include <set>

#include "model/Parameters.h"
#include "tests/vst3host/Vst3Rig.h"
#include "vst3/Strings.h"

namespace virela::test {
namespace {

TEST(Vst3, DescribesOneStereoInstrument) {
    const auto has = [](const char* name) { return builtVst3Module().find<void>(name) != nullptr; };
    EXPECT_TRUE(has("clap_entry"));
    // The entry points differ by platform, and either pair will do, but both halves must be there.
    EXPECT_TRUE((has("InitDll") && has("ExitDll")) || (has("ModuleEntry") && has("ModuleExit")));

    const auto factory = builtVst3Factory();
    PClassInfo2 info;
    ASSERT_EQ(factory->countClasses(), 1);
    ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
    // Hosts store this id in their projects to find the instrument again, so it has to stay the
    // same between builds.
    const TUID expectedId = INLINE_UID(0x86FA57D7, 0x72C057EB, 0x8795D906, 0xA0D0F445);
    EXPECT_TRUE(isSameId(info.cid, expectedId));
    EXPECT_EQ(std::string(info.name) + "," + info.vendor + "," + info.version + "," + info.subCategories,
              "Virela,Tavros,1.1,Instrument|Synth");
    // Starts out non-null, so that the null check below proves that the refused call cleared it.
    void* nothing = &info;
    EXPECT_EQ(factory->createInstance(Vst::IComponent_iid, Vst::IComponent_iid, &nothing), kNoInterface);
    EXPECT_EQ(nothing, nullptr);

    Vst3Rig rig;
    Vst::BusInfo bus{};
    EXPECT_EQ(rig.component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    ASSERT_EQ(rig.component->getBusInfo(Vst::kAudio, Vst::kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    ASSERT_EQ(rig.component->getBusInfo(Vst::kEvent, Vst::kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 16);
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    EXPECT_EQ(rig.processor->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(rig.processor->getLatencySamples(), 78u);

    const auto expressions = query<Vst::INoteExpressionController>(rig.component, Vst::INoteExpressionController_iid);
    Vst::NoteExpressionTypeInfo tuning{};
    EXPECT_EQ(expressions->getNoteExpressionCount(0, 3), 3);
    ASSERT_EQ(expressions->getNoteExpressionInfo(0, 3, 0, tuning), kResultOk);
    EXPECT_EQ(tuning.typeId, Vst::kTuningTypeID);
    // Tuning is bipolar: 0.5 is the middle of the normalized range and leaves the note at its
    // pitch.
    EXPECT_EQ(tuning.valueDesc.defaultValue, 0.5);
}

TEST(Vst3, ListsTheParametersWithFlagsUnitsAndTexts) {
    Vst3Rig rig;
    const auto units = query<Vst::IUnitInfo>(rig.component, Vst::IUnitInfo_iid);
    const int32 unitCount = units->getUnitCount();
    // After the instrument's own parameters come 130 for each of 16 MIDI channels: 128
    // controllers, aftertouch and pitch bend.
    ASSERT_EQ(rig.controller->getParameterCount(), kParamCount + 16 * 130);
    std::set<Vst::ParamID> ids;
    for (int32 index = 0; index < rig.controller->getParameterCount(); ++index) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(rig.controller->getParameterInfo(index, info), kResultOk);
        EXPECT_TRUE(ids.insert(info.id).second);
        EXPECT_LT(info.unitId, unitCount);
        EXPECT_NEAR(rig.controller->getParamNormalized(info.id), info.defaultNormalizedValue, 1e-9);
        // These have no entry in paramSpecs, so the loop must move on before it indexes the table.
        if (index >= kParamCount) {
            EXPECT_GE(info.id, 0xB00000u);
            continue;
        }
        const ParamSpec& spec = paramSpecs[index];
        SCOPED_TRACE(spec.key);
        EXPECT_EQ(info.id, static_cast<Vst::ParamID>(index));
        EXPECT_EQ(toUtf8(info.title), spec.displayName);
        // A step count of 1 means two states, 0 a continuous value.
        EXPECT_EQ(info.stepCount, spec.has(trait::kStepped) ? 1 : 0);
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kIsHidden) != 0, spec.has(trait::kHidden));
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0, !spec.has(trait::kHidden | trait::kNoAuto));
    }

    Vst::ParameterInfo cutoff{};
    Vst::UnitInfo unit{};
    rig.controller->getParameterInfo(kParamCutoffA, cutoff);
    ASSERT_EQ(units->getUnitInfo(cutoff.unitId, unit), kResultOk);
    EXPECT_EQ(toUtf8(unit.name), "Filters");

    Vst::String128 text{};
    double value = 0.0;
    copyText("2 kHz", text);
    ASSERT_EQ(rig.controller->getParamValueByString(kParamCutoffA, text, value), kResultOk);
    // 2000 Hz on a linear range from 20 to 20000 Hz: (2000 - 20) / (20000 - 20), about 0.099.
    EXPECT_NEAR(value, 1980.0 / 19980.0, 1e-9);
    ASSERT_EQ(rig.controller->getParamStringByValue(kParamOscType, 0.5, text), kResultOk);
    EXPECT_EQ(toUtf8(text), "Analog");
    // The instrument's own ids end at kParamCount - 1, so this is the first one past them.
    EXPECT_EQ(rig.controller->getParamStringByValue(kParamCount, 0.5, text), kInvalidArgument);
}

}  // namespace
}  // namespace virela::test

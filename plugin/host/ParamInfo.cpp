/*
 * Answers what the host asks about a parameter besides its value: its CLAP flags, worked out from
 * traits at each call, and its module name, read from a table. The table is built at compile time
 * from runs of neighbouring parameters, so it depends on the order of ParamId. A static assertion
 * stops the build if a parameter is left without a module.
 */
#include "plugin/host/ParamInfo.h"

#include <initializer_list>

#include "model/Parameters.h"

namespace virela {
namespace {

// One parameter, or all from the first to the last.
struct ParamRun {
    // Not explicit, so that a bare ParamId can stand in a list beside the runs in braces.
    constexpr ParamRun(ParamId only) : first(only), last(only) {}
    constexpr ParamRun(ParamId from, ParamId to) : first(from), last(to) {}

    // Both ends are included. A run whose ends are swapped covers nothing.
    int first, last;
};

// Entries start as null, which the assertion below looks for. If two groups name the same
// parameter, the later one wins without an error.
constexpr auto kModules = [] {
    PerParam<const char*> modules{};
    const auto group = [&](const char* name, std::initializer_list<ParamRun> runs) {
        for (const ParamRun& run : runs)
            for (int index = run.first; index <= run.last; ++index) modules[index] = name;
    };
    group("Input",
          {{kParamVoiceMode, kParamGlide}, {kParamOctave, kParamPitchBendRange}, {kParamExpression, kParamSlideDepth}});
    // Two names in inner braces are the ends of a run and not two single parameters: {kParamRatio,
    // kParamFMIndex} also takes all that ParamId lists between them. A parameter inserted there
    // joins this module by itself, so check the runs around it when adding one.
    group("Tavro Oscillator", {{kParamRatio, kParamFMIndex},
                               {kParamModRatioStart, kParamModRatioEnd},
                               kParamDrift,
                               kParamModSrcRatio,
                               {kParamNoiseMix, kParamClickAmt},
                               {kParamFeedback, kParamModSrcFM},
                               {kParamModNoiseStart, kParamModSrcNoise},
                               kParamModRatioShift,
                               {kParamModFeedbackShift, kParamModFMShift},
                               kParamModNoiseShift,
                               {kParamOscType, kParamGrSpan},
                               kParamNoisePlace});
    group("Wavefolder", {kParamFold,
                         {kParamModFoldStart, kParamModFoldEnd},
                         kParamModSrcFold,
                         {kParamFoldBias, kParamModSrcFoldBias},
                         {kParamFoldChar, kParamModSrcFoldChar},
                         {kParamModFoldShift, kParamModFoldBiasShift},
                         kParamModFoldCharShift,
                         kParamFoldPlace,
                         kParamFoldType});
    group("Filters", {{kParamFilterModeA, kParamResonanceA},
                      {kParamFilterModeB, kParamKeyTrackA},
                      {kParamModCutoffAStart, kParamModCutoffBEnd},
                      {kParamDriveB, kParamKeyTrackB},
                      {kParamModSrcCutA, kParamModSrcCutB},
                      kParamFilterSat,
                      {kParamLpg, kParamLpgLock},
                      {kParamModCutoffAShift, kParamModCutoffBShift},
                      {kParamFilterTypeA, kParamFilterTypeB},
                      kParamFilterRoute,
                      {kParamLpgSource, kParamFilterSatB}});
    group("Envelopes", {{kParamAttack, kParamRelease},
                        kParamVelTimbre,
                        kParamEnvModel,
                        {kParamEnv1CurveA, kParamEnv2DivRelease},
                        {kParamModPitchStart, kParamModPitchRange},
                        {kParamEnv3Attack, kParamEnv3Repeat},
                        {kParamVelCurve, kParamVelFold}});
    group("FX", {{kParamNoise, kParamMix}, {kParamGain, kParamEqHi}, kParamSpread, kParamAnalog});
    group("LFOs", {{kParamLfo1Rate, kParamLfo2Slew},
                   {kParamLfo1PhaseOff, kParamLfo2ModeUI},
                   {kParamLfo1Attack, kParamLfo2Dot},
                   {kParamLfoPairMode, kParamLfoBend},
                   {kParamLfo1Voice, kParamLfo2Voice}});
    group("Morph", {kParamCrossfader});
    // The slots' parameters lie in two stretches of ParamId, so a further slot has to extend both
    // runs.
    group("Modulation", {{kParamMod1Source, kParamMod16Amount}, {kParamMod1Way, kParamMod16Offset}});
    group("Motion Sequencers", {{kParamLineRun, kParamLineTranspose}, kParamMotion2Voice});
    return modules;
}();
static_assert(std::ranges::count(kModules, nullptr) == 0, "Every parameter belongs to a module");

}  // namespace

// Automation is the default and a trait takes it away, whereas the other two flags are added by
// theirs. A parameter with none of the three traits is therefore automatable, visible and
// continuous.
clap_param_info_flags paramFlags(int index) {
    clap_param_info_flags flags = 0;
    if (!paramHas(index, trait::kNoAuto)) flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (paramHas(index, trait::kHidden)) flags |= CLAP_PARAM_IS_HIDDEN;
    if (paramHas(index, trait::kStepped)) flags |= CLAP_PARAM_IS_STEPPED;
    return flags;
}

// The index must be a valid parameter, as nothing checks it here. The name is a string literal, so
// the pointer stays good and nobody frees it.
const char* paramModule(int index) { return kModules[index]; }

}  // namespace virela

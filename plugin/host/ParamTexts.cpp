/*
 * Writes a parameter's value as the text that people read. paramValueText turns the normalized
 * value into plain units and hands both to the formatter that kFormats holds for that index. A
 * formatter is a plain function without state, so whatever varies between uses, such as a label
 * list or the parameter that decides on sync, is a template argument. A few formatters also look
 * at the live values, because their unit depends on another parameter.
 */
#include "plugin/host/ParamTexts.h"

#include <cmath>
#include <initializer_list>

#include "base/NumberText.h"
#include "base/Saturate.h"
#include "model/Lanes.h"
#include "model/Modulation.h"
#include "voice/lfo/LfoRate.h"

namespace virela {
namespace {

// In these lists the position of a label is the value it stands for, so their order must match the
// parameter's steps.
constexpr std::array kVoiceModes{"Poly", "Mono", "Legato"};
constexpr std::array kFilterModes{"LP", "HP", "BP", "NT"};
constexpr std::array kLfoPatterns{"bloom", "spiral", "pulse", "scatter", "breathe",
                                  "tavro", "orbit",  "tide",  "fern",    "corona"};
constexpr std::array kLfoModes{"Free", "Sync", "Retrig"};
constexpr std::array kTriggerModes{"gate", "one-shot", "loop"};
constexpr std::array kSectionSources{"LFO1", "LFO2", "ENV1", "ENV2"};
constexpr std::array kShapeModes{"Sine", "Warp", "Carrier"};
constexpr std::array kExpressionTargets{"none", "gate",      "cutoff A", "cutoff B", "fold",           "ratio",
                                        "FM",   "fold bias", "feedback", "shape",    "fold character", "noise"};
constexpr std::array kLineRunModes{"off", "host", "hold"};
constexpr std::array kLinkRatios{"1:4", "1:3", "1:2", "2:3", "3:4", "4:5", "1:1",
                                 "5:4", "4:3", "3:2", "2:1", "3:1", "4:1"};
constexpr std::array kHostOscTypes{"Complex", "Analog"};
// foldCharacter also reads this list, but just its first three labels, so their order matters to
// two parameters.
constexpr std::array kFoldTypes{"Buchla", "Serge", "Lockhart", "Scale"};
constexpr std::array kVoiceCopies{"Shared", "Retrig", "Free"};
constexpr std::array kLpgSources{"ENV 1", "ENV 2", "ENV 3"};
constexpr std::array kLfoSwitch{"Off", "On"};
constexpr std::array kSwitch{"off", "on"};
constexpr std::array kEnvelopeSync{"free", "sync"};
constexpr std::array kBendUnits{"keys", "semitones"};
constexpr std::array kPairModes{"Off", "Link"};
constexpr std::array kFilterTypes{"SVF", "Ladder"};
constexpr std::array kFilterRoutes{"Serial", "Parallel"};
constexpr std::array kPlaces{"Before", "After"};
constexpr std::array kSlotWays{"two-way", "one-way"};
constexpr std::array kSlotSides{"both", "A", "B"};
// Indexed by syncDivisionIndex without a check, so it needs a label for each index that function
// can return.
constexpr std::array kLfoDivisions{"8 bar", "4 bar", "2 bar", "1 bar", "1/2",  "1/4",
                                   "1/8",   "1/16",  "1/32",  "1/4T",  "1/8T", "1/16T"};

// An envelope's time setting is longer than what one hears, the fall to a tenth: ln(10) / (2 pi) of it.
constexpr double kHeardEnvelopeTime = 0.3664677994397139;

// What a formatter gets to see. `live` is a reference to the caller's values and must not be kept
// beyond the call.
struct Value {
    double plain;
    double normalized;
    const ParamValues& live;
};

using Text = std::string;
using Format = Text (*)(const Value&);

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int roundUp(double value) { return saturateCast<int>(std::floor(value + 0.5)); }
// Halves go away from zero, so that both signs look alike: 2.5 gives 3 and -2.5 gives -3.
int roundOutward(double value) { return saturateCast<int>(value + std::copysign(0.5, value)); }
// A negative number brings its own minus, and zero stays without a sign.
Text withSign(int number) { return (number > 0 ? "+" : "") + std::to_string(number); }
// Unlike withSign, this puts a plus before zero as well.
Text decibels(double level, int decimals) { return (level >= 0.0 ? "+" : "") + formatFixed(level, decimals) + " dB"; }
// Takes seconds: 0.25 reads as 250 ms and 1.5 as 1.5 s.
Text duration(double time) { return time >= 1.0 ? formatFixed(time, 1) + " s" : formatFixed(time * 1000.0, 0) + " ms"; }

// The list is passed by reference as a template argument, so its length is known and each list
// gets a function of its own that fits the Format pointer.
template <const auto& Labels>
Text choice(const Value& v) {
    // The second argument is the position of the last label, not their number.
    return Labels[nearestChoice(v.plain, static_cast<int>(Labels.size()) - 1)];
}

template <const auto& Labels>
Text toggle(const Value& v) {
    // Exactly 0.5 still reads as the first label.
    return Labels[v.plain > 0.5 ? 1 : 0];
}

// The slots' ranges leave room for future sources and targets; those positions read as none.
template <const auto& Labels>
Text slotChoice(const Value& v) {
    const int position = roundUp(v.plain);
    // A position beyond the labels falls back to the first label and not to the nearest: with five
    // labels, 9 reads as label 0.
    return Labels[position >= 0 && position < std::ssize(Labels) ? position : 0];
}

Text twoDecimals(const Value& v) { return formatFixed(v.plain, 2); }
Text oneDecimal(const Value& v) { return formatFixed(v.plain, 1); }
Text percent(const Value& v) { return formatFixed(v.plain * 100.0, 0) + "%"; }
// Uses the place within the range and not the value. In a range from 0 to 2, a plain 0.5 reads as
// 25% here and as 50% in percent.
Text percentOfRange(const Value& v) { return formatFixed(v.normalized * 100.0, 0) + "%"; }
Text wholePercent(const Value& v) { return std::to_string(roundUp(v.plain * 100.0)) + "%"; }
Text signedPercent(const Value& v) { return withSign(roundUp(v.plain * 100.0)) + "%"; }
// Differs from signedPercent only at negative halves: -0.125 is -13% here and -12% there.
Text symmetricPercent(const Value& v) { return withSign(roundOutward(v.plain * 100.0)) + "%"; }
Text count(const Value& v) { return std::to_string(roundUp(v.plain)); }
// The clamp keeps the text within the voices that can exist, so 0 reads as 1.
Text voiceCount(const Value& v) { return std::to_string(std::clamp(roundUp(v.plain), 1, kMaxVoices)); }
Text signedSteps(const Value& v) { return withSign(roundOutward(v.plain)); }
Text transpose(const Value& v) { return withSign(roundUp(v.plain)); }
Text swing(const Value& v) { return count(v) + "%"; }
Text partials(const Value& v) { return count(v) + " partials"; }
Text semitones(const Value& v) { return count(v) + " st"; }
Text semitoneSpan(const Value& v) { return "\xC2\xB1" + semitones(v); }  // the plus-minus sign
Text cents(const Value& v) { return formatFixed(v.plain, 0) + " cents"; }
Text ratio(const Value& v) { return oneDecimal(v) + "x"; }
Text milliseconds(const Value& v) { return formatFixed(v.plain, 0) + " ms"; }
Text seconds(const Value& v) { return oneDecimal(v) + " s"; }
Text plainTime(const Value& v) { return duration(v.plain); }
// The change from ms to s is decided after the scaling: a setting of 1 s reads as 366 ms, and one
// of 3 s as 1.1 s.
Text envelopeTime(const Value& v) { return duration(v.plain * kHeardEnvelopeTime); }
// The floor keeps zero out of the logarithm. It joins without a jump, since 0.001 is itself -60
// dB; a gain of 0.5 reads as -6.0 dB.
Text gain(const Value& v) { return decibels(v.plain > 0.001 ? 20.0 * std::log10(v.plain) : -60.0, 1); }
// The plain value is a share of 12 dB, so 0.5 reads as +6 dB.
Text eqGain(const Value& v) { return decibels(v.plain * 12.0, 0); }
// The last hundredth at either end counts as the end itself. Between them the place is a
// percentage, so 0.25 reads as 25%.
Text fader(const Value& v) { return v.normalized <= 0.01 ? "A" : v.normalized >= 0.99 ? "B" : percentOfRange(v); }
Text tempoDivision(const Value& v) { return kSyncDivisions[nearestChoice(v.plain, kSyncDivisionCount - 1)].name; }
// Doubling spreads 0 to 1 over the first three labels: 0.6 becomes 1.2 and shows the second label
// with 60%. The brackets are needed, because two plain character pointers cannot be added.
Text foldCharacter(const Value& v) { return kFoldTypes[nearestChoice(v.plain * 2.0, 2)] + (" " + percent(v)); }

Text cutoff(const Value& v) {
    return v.plain >= 1000.0 ? formatFixed(v.plain / 1000.0, 1) + " kHz" : formatFixed(v.plain, 0) + " Hz";
}

// `Sync` names the parameter that switches this rate between hertz and tempo divisions.
template <ParamId Sync>
Text lfoRate(const Value& v) {
    // Anything above 0.5 counts as synced. For an LFO mode that takes in both Sync and Retrig, so
    // only Free shows hertz.
    if (v.live[Sync] > 0.5) return kLfoDivisions[syncDivisionIndex(v.plain)];
    const auto hz = static_cast<float>(freeLfoRateHz(v.plain));
    // Fewer decimals as the rate grows: 0.50 Hz, 2.5 Hz, 12 Hz.
    return formatFixed(hz, hz < 1.0f ? 2 : hz < 10.0f ? 1 : 0) + " Hz";
}

template <ParamId Sync>
Text repeatRate(const Value& v) {
    // Zero means no repeat, whatever the sync setting, so it is tested before the rate is worked
    // out.
    return v.plain <= 0.0 ? "off" : lfoRate<Sync>(v);
}

// The table is filled at compile time. A later entry for the same parameter replaces an earlier
// one without an error.
constexpr auto kFormats = [] {
    PerParam<Format> formats{};
    // No entry is left null, so paramValueText can call without a check. A new parameter shows two
    // decimals until it is listed below.
    formats.fill(twoDecimals);
    // The list holds int, so it takes the slot indices computed below as well as named parameters.
    const auto use = [&](Format format, std::initializer_list<int> params) {
        for (const int index : params) formats[index] = format;
    };
    use(signedPercent, {kParamVelCurve, kParamVelAmp, kParamVelFold, kParamKeyTrackA, kParamKeyTrackB, kParamFeedback,
                        kParamPressureDepth, kParamSlideDepth});
    use(symmetricPercent, {kParamFoldBias, kParamEnv1CurveA, kParamEnv1CurveD, kParamEnv1CurveR, kParamEnv1CurveGlob,
                           kParamEnv1KeyTrack, kParamEnv2CurveA, kParamEnv2CurveD, kParamEnv2CurveR, kParamEnv2KeyTrack,
                           kParamEnv3CurveA, kParamEnv3CurveD, kParamEnv3CurveR, kParamEnv3KeyTrack});
    use(percent, {kParamAnOsc2Wave,
                  kParamAnOsc2Level,
                  kParamAnRing,
                  kParamAnCrossFm,
                  kParamGrScan,
                  kParamGrDensity,
                  kParamGrReverse,
                  kParamGrWindow,
                  kParamGrSpan,
                  kParamSustain,
                  kParamNoise,
                  kParamDamping,
                  kParamMix,
                  kParamDriveA,
                  kParamModRatioStart,
                  kParamModRatioEnd,
                  kParamModFoldStart,
                  kParamModFoldEnd,
                  kParamModCutoffAStart,
                  kParamModCutoffAEnd,
                  kParamModCutoffBStart,
                  kParamModCutoffBEnd,
                  kParamLfo1PhaseOff,
                  kParamLfo1Delay,
                  kParamLfo2PhaseOff,
                  kParamLfo2Delay,
                  kParamDriveB,
                  kParamModFoldBiasStart,
                  kParamModFoldBiasEnd,
                  kParamEnv2Sustain,
                  kParamFilterSat,
                  kParamModPitchStart,
                  kParamModPitchEnd,
                  kParamModFeedbackStart,
                  kParamModFeedbackEnd,
                  kParamShape,
                  kParamModShapeStart,
                  kParamModShapeEnd,
                  kParamModFMStart,
                  kParamModFMEnd,
                  kParamModFoldCharStart,
                  kParamModFoldCharEnd,
                  kParamEnv3Sustain,
                  kParamLpgResponse,
                  kParamLpgRing,
                  kParamModRatioShift,
                  kParamModFoldShift,
                  kParamModFoldBiasShift,
                  kParamModCutoffAShift,
                  kParamModCutoffBShift,
                  kParamModFeedbackShift,
                  kParamModShapeShift,
                  kParamModFMShift,
                  kParamModFoldCharShift,
                  kParamModNoiseShift,
                  kParamLfoBend,
                  kParamFilterSatB});
    use(percentOfRange,
        {kParamDrift, kParamAnalog, kParamNoiseMix, kParamClickAmt, kParamResonanceA, kParamResonanceB});
    use(wholePercent, {kParamLfo1Attack, kParamLfo2Attack});
    use(swing, {kParamLineSwing});
    use(voiceCount, {kParamVoiceCount});
    use(milliseconds, {kParamGlide, kParamPreDelay});
    use(ratio, {kParamRatio, kParamAnOsc2Ratio});
    use(oneDecimal, {kParamFold});
    use(cutoff, {kParamCutoffA, kParamCutoffB});
    // Attack, decay and release show the heard time. Delay and hold, in the next entry, are shown
    // as set.
    use(envelopeTime, {kParamAttack, kParamDecay, kParamRelease, kParamEnv2Attack, kParamEnv2Decay, kParamEnv2Release,
                       kParamEnv3Attack, kParamEnv3Decay, kParamEnv3Release});
    use(plainTime, {kParamEnv1Delay, kParamEnv1Hold, kParamEnv2Delay, kParamEnv2Hold, kParamEnv3Delay, kParamEnv3Hold});
    use(seconds, {kParamRevDecay});
    use(gain, {kParamGain});
    use(eqGain, {kParamEqLo, kParamEqMid, kParamEqHi});
    use(signedSteps, {kParamOctave, kParamPitchDegRest, kParamPitchDegPeak});
    use(semitones, {kParamPitchBendRange});
    use(semitoneSpan, {kParamModPitchRange});
    use(fader, {kParamCrossfader});
    // These read their names from kSyncDivisions, whereas synced LFO and repeat rates use
    // kLfoDivisions above.
    use(tempoDivision, {kParamEnv1DivDelay, kParamEnv1DivAttack, kParamEnv1DivHold, kParamEnv1DivDecay,
                        kParamEnv1DivRelease, kParamEnv2DivDelay, kParamEnv2DivAttack, kParamEnv2DivHold,
                        kParamEnv2DivDecay, kParamEnv2DivRelease, kParamEnv3DivDelay, kParamEnv3DivAttack,
                        kParamEnv3DivHold, kParamEnv3DivDecay, kParamEnv3DivRelease, kParamLineRate});
    use(foldCharacter, {kParamFoldChar});
    use(partials, {kParamLpgTone});
    use(count, {kParamExprBendRange, kParamLineLength, kParamLineDensity, kParamLineAccent});
    // Rounds halves up, where signedSteps above rounds them outward: -1.5 reads as -1 here and as
    // -2 there.
    use(transpose, {kParamLineTranspose});
    use(cents, {kParamAnDetune, kParamGrJitter});
    // The text hangs on the mode too, so a change of mode alters it even when the rate stays where
    // it is.
    use(lfoRate<kParamLfo1ModeUI>, {kParamLfo1Rate});
    use(lfoRate<kParamLfo2ModeUI>, {kParamLfo2Rate});
    use(repeatRate<kParamEnv1Sync>, {kParamEnv1Repeat});
    use(repeatRate<kParamEnv2Sync>, {kParamEnv2Repeat});
    use(repeatRate<kParamEnv3Sync>, {kParamEnv3Repeat});
    use(choice<kVoiceModes>, {kParamVoiceMode});
    use(choice<kFilterModes>, {kParamFilterModeA, kParamFilterModeB});
    use(choice<kLfoPatterns>, {kParamLfo1Pattern, kParamLfo2Pattern});
    use(choice<kLfoModes>, {kParamLfo1ModeUI, kParamLfo2ModeUI});
    use(choice<kTriggerModes>, {kParamEnv1TrigMode, kParamEnv2TrigMode, kParamEnv3TrigMode});
    use(choice<kSectionSources>, {kParamModSrcPitch, kParamModSrcFeedback, kParamModSrcShape, kParamModSrcFM,
                                  kParamModSrcFoldChar, kParamModSrcNoise});
    use(choice<kShapeModes>, {kParamShapeMode});
    use(choice<kExpressionTargets>, {kParamPressureTarget, kParamSlideTarget});
    use(choice<kLineRunModes>, {kParamLineRun});
    use(choice<kLinkRatios>, {kParamLfoLinkRatio});
    use(choice<kHostOscTypes>, {kParamOscType});
    use(choice<kFoldTypes>, {kParamFoldType});
    use(choice<kVoiceCopies>, {kParamLfo1Voice, kParamLfo2Voice, kParamMotion2Voice});
    use(choice<kLpgSources>, {kParamLpgSource});
    // The same switch as in the next entry, but with capital letters in its labels.
    use(toggle<kLfoSwitch>, {kParamLfo1Slew, kParamLfo2Slew, kParamLfo1Dot, kParamLfo2Dot});
    use(toggle<kSwitch>, {kParamLpg, kParamLpgLock, kParamExpression});
    use(toggle<kEnvelopeSync>, {kParamEnv1Sync, kParamEnv2Sync, kParamEnv3Sync});
    use(toggle<kBendUnits>, {kParamExprBendUnits});
    use(toggle<kPairModes>, {kParamLfoPairMode});
    use(toggle<kFilterTypes>, {kParamFilterTypeA, kParamFilterTypeB});
    use(toggle<kFilterRoutes>, {kParamFilterRoute});
    use(toggle<kPlaces>, {kParamNoisePlace, kParamFoldPlace});
    // The slots are alike, so modSlotParams supplies the indices for each one, and a higher
    // kModSlotCount needs no new entries here.
    for (int slot = 0; slot < kModSlotCount; ++slot) {
        const ModSlotParams params = modSlotParams(slot);
        // Source and target need slotChoice because their ranges reach beyond the names. The side
        // has no such spare positions and uses choice.
        use(slotChoice<kModSourceNames>, {params.source});
        use(slotChoice<kModTargetNames>, {params.target});
        use(signedPercent, {params.amount, params.offset});
        use(toggle<kSlotWays>, {params.way});
        use(choice<kSlotSides>, {params.side});
    }
    return formats;
}();

}  // namespace

// The index must be valid; it is not checked. The value may differ from the parameter's current
// one, so a host can ask about any position, while the sync settings come from `live`.
std::string paramValueText(int index, double normalized, const ParamValues& live) {
    const ParamSpec& spec = paramSpecs[index];
    // Normalized 0 gives the minimum and 1 the maximum: with a minimum of -2 and a range of 4,
    // 0.25 becomes -1. Nothing is clamped here.
    return kFormats[index]({spec.min + spec.range() * normalized, normalized, live});
}

}  // namespace virela

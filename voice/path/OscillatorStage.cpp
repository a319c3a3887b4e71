/*
 * Renders the voice's oscillator and carries it through changes of type. Each block first settles
 * which type plays, then gathers that type's inputs and runs it, and last applies a fade if a
 * change is under way. Controls shared by the types are collected once; those of one type are
 * built only when it runs. A change takes two blocks, and the state is cleared between them, when
 * the output has reached silence.
 */
#include "voice/path/OscillatorStage.h"

#include <cmath>

#include "voice/path/Fades.h"

namespace virela {
namespace {

constexpr float kAudibleControl = 1e-4f;

ComplexInputs complexInputs(const VoiceBlockContext& context, const OscillatorControls& in) {
    const Block64& overflow = in.controls[BlockControl::FmOverflow];
    const Block64& feedback = in.controls[BlockControl::Feedback];
    // Looking at both ends of the block also catches a control that is just fading in or out. The
    // modulation flag further down covers feedback that comes from modulation alone.
    const bool feedbackIsSet = std::max(std::abs(feedback.first()), std::abs(feedback.last())) > kAudibleControl;
    return {.carrierPartials = *context.inputs.tuning.carrierPartials,
            .fmOverflow = overflow.first() > 0.0f || overflow.last() > 0.0f ? &overflow : nullptr,
            .fold = in.sections[Section::Fold][kBlockSize / 2],
            .kit = context.inputs.kit.on,
            .fmModulated = in.sections.modulated[Section::Fm],
            .feedbackActive = feedbackIsSet || in.sections.modulated[Section::Feedback],
            .shapeModulated = in.sections.modulated[Section::Shape],
            .modulatorRouted = in.targets.modulatorAmounts() != nullptr};
}

// These inputs hold one value per block, so the last sample of a target's modulation stands for
// all of it. It is scaled by the parameter's range: 0.5 on a range of 4 adds 2. A target that
// nothing modulates adds 0.
AnalogInputs analogInputs(const VoiceBlockContext& context, const ModTargets& targets) {
    const auto modulated = [&](ParamId param, ModTarget target) {
        const Block64* modulation = targets.find(target);
        const auto range = static_cast<float>(paramSpecs[param].range());
        return context.params.voiceParamValue(param, modulation ? modulation->last() * range : 0.0f);
    };
    const TuningInputs& tuning = context.inputs.tuning;
    return {.mix = {.wave = modulated(kParamAnOsc2Wave, ModTarget::AnalogOsc2Wave),
                    .level = modulated(kParamAnOsc2Level, ModTarget::AnalogOsc2Level),
                    .ring = modulated(kParamAnRing, ModTarget::AnalogRing),
                    .crossFm = modulated(kParamAnCrossFm, ModTarget::AnalogCrossFm)},
            .osc2Ratio = modulated(kParamAnOsc2Ratio, ModTarget::AnalogOsc2Ratio),
            .detuneCents = modulated(kParamAnDetune, ModTarget::AnalogDetune),
            .ratioLock = tuning.locksRatio() ? tuning.lockSet : nullptr};
}

GranularInputs granularInputs(const VoiceBlockContext& context) {
    const VoiceParams& params = context.params;
    return {.sample = context.inputs.sample,
            .scan = params.voiceParamValue(kParamGrScan),
            .density = params.voiceParamValue(kParamGrDensity),
            .reverse = params.voiceParamValue(kParamGrReverse),
            .window = params.voiceParamValue(kParamGrWindow),
            .jitterCents = params.voiceParamValue(kParamGrJitter),
            .span = params.voiceParamValue(kParamGrSpan)};
}

void applyFade(OscBlock& osc, const Block64& gains) {
    osc.output *= gains;
    // The fundamental's gain has to follow the output, so that it still describes what is heard.
    osc.fundamentalGain *= gains;
    // Without a restart there is no valid index into `gains`, so this has to return before the
    // loop.
    if (osc.restartSample == kNoSample) return;
    // The samples belong to the moment of the restart, so they all take the gain of that one
    // sample.
    for (float& sample : osc.reprimeSamples) sample *= gains[osc.restartSample];
}

}  // namespace

bool OscillatorStage::render(const VoiceBlockContext& context, const OscillatorControls& in, OscBlock& out) {
    const OscType wanted = context.params.choice(kParamOscType, OscType::Granular);
    // A starting note adopts the wanted type without a fade and drops any fade-in still pending.
    // The old state is cleared only if the type really differs, so a repeated note of the same
    // type keeps it.
    if (!type_ || context.note.starts()) {
        if (type_ && type_ != wanted) state_.clearForTypeChange();
        type_ = wanted;
        fadesIn_ = false;
    }
    // A tail keeps the shape it was playing, whatever the parameter says by now.
    if (!context.isTail()) {
        const ShapeMode shape = context.params.choice(kParamShapeMode, ShapeMode::Carrier);
        state_.complex.shapeSwitch.select(shape, context.note.starts());
    }

    run(context, in, out);

    // This comes before the check for a new type, so a change requested during the fade-in waits
    // one block and then fades out from full gain.
    if (fadesIn_) {
        applyFade(out, blockFade(0.0f, 1.0f));
        fadesIn_ = false;
        return true;
    }
    // A tail plays its old type to the end.
    if (type_ == wanted || context.isTail()) return false;
    applyFade(out, blockFade(1.0f, 0.0f));
    // The block just rendered is already faded, so clearing the state here cannot be heard. The
    // new type first runs in the next block, from a clean state.
    state_.clearForTypeChange();
    type_ = wanted;
    fadesIn_ = true;
    return true;
}

void OscillatorStage::run(const VoiceBlockContext& context, const OscillatorControls& in, OscBlock& out) {
    const StageValues& sections = in.sections;
    // The sections are read-only and shared, so the drift is applied to a copy of the ratio.
    Block64 ratio = sections[Section::Ratio];
    ratio *= in.driftRatio;
    const OscInputs common{
        .timing = in.timing,
        .frequency = in.frequency,
        .ratio = ratio,
        .fmIndex = sections[Section::Fm],
        .fmDepth = in.fmDepth,
        .feedback = sections[Section::Feedback],
        .shape = sections[Section::Shape],
        .noiseMix = sections[Section::Noise],
        .noiseActive = in.controls[BlockControl::NoiseMix].last() > kAudibleControl || sections.noiseRaised};

    // `type_` must hold a value here; render() sees to that before it calls run().
    switch (*type_) {
        case OscType::Complex:
            return renderComplexOsc(state_.complex, state_.generators, common, complexInputs(context, in), out);
        case OscType::Analog:
            return renderAnalogOsc(state_.analog, state_.generators, common, analogInputs(context, in.targets), out);
        case OscType::Granular: return renderGranularOsc(state_.granular, common, granularInputs(context), out);
    }
}

}  // namespace virela

/*
 * Combines a voice's base controls with their modulation, section by section. A dedicated lane
 * that follows an envelope is written first, the matrix joins it, envelope-driven results are
 * smoothed, and expression is added after that; the ratio takes its own path, where a lock can
 * pull it to allowed values. A correction for pads comes next, and finally the base is multiplied
 * or added in. Smoothers and ratio glides last from block to block, while the results point into
 * the controls or into the storage of the output, both of which must outlive their use.
 */
#include "voice/stage/StageModulation.h"

#include <cmath>

#include "dsp/Smoother.h"
#include "voice/stage/SectionModulation.h"

namespace virela {
namespace {

constexpr float kNoiseThreshold = 1e-4f;

bool laneFollowsEnvelope(const FrontLane& lane, SectionSource source) {
    // A lane that is fading away from an envelope still counts, or the envelope would be cut off
    // in mid-fade.
    return isEnvelope(source) || (lane.fade < 1.0f && isEnvelope(lane.previousSource));
}

float laneDepth(const VoiceParams& params, const SectionSpec& spec) {
    // A start above the end gives a negative depth, so the envelope moves the section downwards.
    // From 0.2 to 0.7 the depth is 0.5, which on a cutoff is about 5 octaves.
    return params.voiceParamValue(spec.laneEnd) - params.voiceParamValue(spec.laneStart);
}

// A section's dedicated lane when it follows an envelope. False when it does not run.
bool crossfadeEnvSource(const VoiceBlockContext& context, const StageSources& sources, Section section,
                        SectionModulation& modulation) {
    const SectionSpec& spec = kSections[section];
    const VoiceParams& params = context.params;
    const FrontLane& lane = context.inputs.modulation.frontLanes[section];
    const SectionSource source = sources.plan.sectionSources[section];
    if (!laneFollowsEnvelope(lane, source)) return false;
    if (params.voiceParamRead(spec.laneStart) <= 0.001 && params.voiceParamRead(spec.laneEnd) <= 0.001) return false;

    const auto follow = [&](SectionSource followed) {
        // A source that is no envelope adds nothing here; in a crossfade it is the neutral side
        // towards or from which the envelope fades.
        if (!isEnvelope(followed)) return Block64::filled(modulation.neutral());
        const Block64& envelope = sources.envelopes[followed == SectionSource::Env1 ? 0 : 1];
        return modulation.through(envelope, laneDepth(params, spec));
    };
    // This overwrites the block instead of adding to it, so the lane has to come before the matrix
    // and expression.
    Block64& block = modulation.block() = follow(source);
    if (lane.fade < 1.0f) {
        const Block64 previous = follow(lane.previousSource);
        // The weight itself moves through the block from fadeAtBlockStart towards fade; one weight
        // per block would make the fade audible as steps.
        for (int i = 0; i < kBlockSize; ++i)
            block[i] = blend(previous[i], block[i], blend(lane.fadeAtBlockStart, lane.fade, rampFraction(i - 1)));
    }
    return true;
}

// A pad whose lane follows another source than the engine's makes up the difference between the two LFO values.
void addPadLfoCorrection(const VoiceBlockContext& context, const StageSources& sources, Section section,
                         SectionModulation& modulation) {
    const FrontLane& lane = context.inputs.modulation.frontLanes[section];
    const SectionSource source = sources.plan.sectionSources[section];
    if (!context.params.hasPad() || source == lane.source) return;

    // An envelope counts as 0 because crossfadeEnvSource() has already brought it in, leaving just
    // the engine's value to take away. For an LFO at 0.2 against an engine lane at 0.6, a depth of
    // 0.5 gives a correction of -0.2.
    const float own = isEnvelope(source) ? 0.0f : sources.voice.voiceLfoValue(context.inputs, static_cast<int>(source));
    const float difference = (own - lane.value) * laneDepth(context.params, kSections[section]);
    // Leaving early keeps an untouched section marked as unmodulated.
    if (difference == 0.0f) return;
    const Block64 correction = Block64::filled(difference);
    modulation.add(&correction);
}

// Replaces a moving factor by a glide to the allowed ratio nearest to where it would have led.
void snapRatio(const VoiceBlockContext& context, const Block64& baseRatio, float& state, Block64& factor) {
    const RatioLockSet& allowed = *context.inputs.tuning.lockSet;
    const double base = allowed.snapRatioToLock(std::max(1e-6f, baseRatio.last()));
    // Just the last sample of the factor decides. With a base of 2 and a factor of 1.45 the ratio
    // would be 2.9; if 3 is the nearest allowed, the goal is 3 / 2 = 1.5.
    const auto goal = static_cast<float>(allowed.snapRatioToLock(factor.last() * base) / std::max(1e-6, base));
    // A state of 0 means no earlier glide, so the first block stands on its goal at once.
    Smoother glide{state > 0.0f ? state : goal, context.rates.ratioSnap};
    glide.process(factor, goal);
    state = glide.value;
}

// The more a filter resonates, the more a fast sweep would thump.
float envelopeSmoothing(const VoiceBlockContext& context, const VoiceControls& controls, const ModTargets& targets,
                        Section section) {
    if (section != Section::CutoffA && section != Section::CutoffB) return context.rates.envelopeModulation;
    Block64 scratch;
    const FilterSpec& filter = kFilters[section == Section::CutoffA ? 0 : 1];
    const float resonance = applyModRangeBlock(controls, targets, filter.resonance, scratch).first();
    // The time grows from 1.5 ms without resonance to 9.5 ms at full resonance, and is 5.5 ms at
    // 0.5. The resonance includes its matrix modulation and is read once, at the start of the
    // block.
    return context.rates.onePole(0.0015f + 0.008f * clamp01(resonance));
}

}  // namespace

const Block64& applyModRangeBlock(const VoiceControls& controls, const ModTargets& targets, const RangedControl& ranged,
                                  Block64& scratch) {
    const Block64* modulation = targets.find(ranged.target);
    // Without modulation the caller gets the control itself and scratch stays unwritten. Otherwise
    // the result refers to scratch, which must live as long as the result is read.
    if (!modulation) return controls[ranged.control];
    const ParamSpec& spec = paramSpecs[ranged.param];
    scratch = controls[ranged.control];
    addScaled(scratch, *modulation, static_cast<float>(spec.range()));
    clampBlock(scratch, static_cast<float>(spec.min), static_cast<float>(spec.max));
    return scratch;
}

void StageModulation::render(const VoiceBlockContext& context, const StageSources& sources, StageValues& out) {
    for (const Section section : kAll<Section>) {
        const SectionSpec& spec = kSections[section];
        SectionModulation modulation(spec, out.storage[section]);
        if (section == Section::Ratio)
            modulateRatio(context, sources, modulation);
        else
            modulate(context, sources, section, modulation);
        // Comes after the smoothing in modulate(), so the smoother does not see this difference.
        addPadLfoCorrection(context, sources, section, modulation);

        const Block64& base = sources.controls[spec.control];
        out.modulated[section] = modulation.isPresent();
        if (section == Section::Noise) {
            // Has to be read before the base is added in place below, since it asks what the
            // modulation alone contributes. The two ends of the block stand for the whole.
            out.noiseRaised = modulation.isPresent() &&
                              std::max(modulation.block().first(), modulation.block().last()) > kNoiseThreshold;
        }
        if (!modulation.isPresent())
            out.blocks[section] = &base;
        else if (spec.inOctaves)
            out.blocks[section] = &(modulation.block() *= base);
        else
            out.blocks[section] = &(modulation.block() += base);
    }
}

// While the first motion lane dictates the ratio, only expression may still bend it.
void StageModulation::modulateRatio(const VoiceBlockContext& context, const StageSources& sources,
                                    SectionModulation& ratio) {
    // The test must precede crossfadeEnvSource(), which would otherwise write the lane's envelope
    // into the ratio.
    const bool dictated = context.inputs.controls.ratioStepsAbsolute;
    const bool locked = context.inputs.tuning.locksRatio();
    const Block64& base = sources.controls[BlockControl::Ratio];

    if (!dictated && crossfadeEnvSource(context, sources, Section::Ratio, ratio)) {
        if (locked)
            snapRatio(context, base, laneRatioSnap_, ratio.block());
        else
            laneRatioSnap_ = 0.0f;
    }

    const Block64* matrix = dictated ? nullptr : sources.targets.find(ModTarget::Ratio);
    const Block64* expression = sources.expression.find(ExpressionTarget::Ratio);
    ratio.add(matrix);
    ratio.add(expression);
    // Snaps the product again, because the matrix or expression can move a lane's snapped ratio
    // off the allowed values. The glide has a state of its own, as both snaps can run in one
    // block.
    if (locked && (matrix || expression)) snapRatio(context, base, ratioSnap_, ratio.block());
}

// Expression is smooth already, and the fold is meant to follow an envelope's every corner.
void StageModulation::modulate(const VoiceBlockContext& context, const StageSources& sources, Section section,
                               SectionModulation& modulation) {
    const SectionSpec& spec = kSections[section];
    crossfadeEnvSource(context, sources, section, modulation);
    modulation.add(sources.targets.find(spec.target));

    const bool envelopeDriven =
        isEnvelope(sources.plan.sectionSources[section]) || (sources.envelopeDrivenTargets & bitOf(spec.target)) != 0;
    const bool smooths = envelopeDriven && section != Section::Fold;
    BlockSmoother& smoother = smoothers_[section];
    // Unpriming while no smoothing is needed keeps a value from an earlier envelope out of the
    // next one.
    if (!smooths || context.freshState) smoother.unprime();
    if (smooths) {
        // Asking for the block marks the section as modulated and fills it with the neutral value
        // if nothing arrived, so an envelope-driven section always has something to smooth.
        smoother.smoothBlockFrom(modulation.block(), context.note.start,
                                 envelopeSmoothing(context, sources.controls, sources.targets, section));
    }

    modulation.add(sources.expression.find(spec.expression));
}

}  // namespace virela

/*
 * Takes one voice through a fixed chain: pad and parameters, modulation plan, note start, pitch,
 * envelopes, matrix and stage values, then oscillator, filters, amplifier and output. What must
 * last between blocks sits in Voice, while the stages hand their results on through the shared
 * workspace, which still holds another voice's blocks when a render begins. Tails take the same
 * path, but they copy their pitch, replay their matrix and have no display.
 */
#include "voice/VoiceRenderer.h"

#include <algorithm>

#include "dsp/BlockMath.h"

namespace virela {
namespace {

constexpr float kOscillatorDcRadiansPerSecond = 62.83f;  // 10 Hz

// Without active expression there is nothing to keep, and a tail made from the voice then gets
// none. Targets without a route stay at their default.
std::optional<FrozenExpression> lastValuesOf(const ExpressionBlocks& expression) {
    if (!expression.active) return std::nullopt;
    FrozenExpression values{.bend = expression.bend.last(), .channel = expression.channel};
    for (int i = 0; i < kExpressionTargetCount; ++i)
        if (expression.routed[i]) values.targets[i] = expression.targets[i].last();
    return values;
}

}  // namespace

// The context is copied because this block rewrites its parameters for the pad and may move its
// note start. The other arguments are held by reference and must stay valid until renderVoice()
// returns.
VoiceRenderer::VoiceRenderer(Voice& voice, const VoiceBlockContext& context, const VoiceNote& note,
                             const ExpressionBlocks& expression, VoiceWorkspace& work, VoiceModDisplay* display)
    : voice_(voice), context_(context), note_(note), expression_(expression), work_(work), display_(display) {}

// The order carries dependencies: the pad decides the parameters from which the plan is made,
// startNote() needs the plan's routes, and delayOnset() needs the key deviation that startNote()
// sets. The envelopes come before the matrix because it takes them as sources.
VoiceLevel VoiceRenderer::renderVoice(Block64& out) {
    chooseKitPad();
    choosePlan();
    if (context_.note.starts()) {
        startNote();
        delayOnset();
    }

    renderPitch();
    renderEnvelopes();
    renderMatrix();
    modulateStages();

    renderSource(out);
    filter(out);
    shapeAfterFilters(out);
    amplify(out);
    finishOutput(out);

    const VoiceLevel level{rmsOf(out), peakOf(out)};
    if (display_) showModulation();
    remember(level.peak);
    return level;
}

void VoiceRenderer::chooseKitPad() {
    const KitInputs& kit = context_.inputs.kit;
    KitPadPlayer& player = voice_.note.kit;
    if (!kit.on) {
        // Leaving kit mode drops the pad at once, even in the middle of a note.
        player.setPad(kNoPad);
    } else if (context_.note.starts()) {
        // The pad is looked up only where a note starts, so a voice keeps it while its pitch moves
        // on to other keys.
        player.setPad(kitPadOfKey(kit, note_.key));
        missedPad_ = player.pad() == kNoPad;
    }
    // The player keeps just the pad's number, so the parameters are bound to its patch again in
    // each block. With no patch, the applied values are read.
    context_.params = VoiceParams(*context_.inputs.applied, kitPadPatch(kit, player.pad()));
    player.renderControls(context_, voice_.path.amplifier.plainLevel(), work_.controls);
}

// Voices without a pad share one plan, built by whichever comes first. A pad's plan overwrites
// that of the pad voice before it, so plan_ is good for this render alone.
void VoiceRenderer::choosePlan() {
    if (context_.params.hasPad())
        plan_ = &work_.padPlan.emplace(context_.inputs, context_.params);
    else if (work_.sharedPlan)
        plan_ = &*work_.sharedPlan;
    else
        plan_ = &work_.sharedPlan.emplace(context_.inputs, context_.params);
}

void VoiceRenderer::startNote() {
    // A pitch beyond the keyboard takes the nearest key: -3 counts as 0.
    const int key = std::clamp(saturateRound(note_.key), 0, kKeyCount - 1);
    // Read without the pad, so a velocity curve stored in a pad has no effect here.
    const float curve = VoiceParams(*context_.inputs.applied).voiceParamValue(kParamVelCurve);
    voice_.note.velocity = curvedVelocity(context_.note.velocity, curve);
    voice_.note.deviation = KeyDeviation(key);

    ModSources& sources = voice_.modulation.sources;
    sources.latchNoteSources(context_, key, ++voice_.noteCount);
    // Kept in the voice, because the envelopes go on using these amounts in later blocks. The
    // display can be dereferenced since no note starts on a tail.
    voice_.note.stageMods = sampleModSlotsAtTrigger(context_, plan_->routes, sources, *display_);
}

// The notes of a chord start a fraction of a millisecond apart, as the contacts of a keyboard would have them.
void VoiceRenderer::delayOnset() {
    NoteEvents& events = context_.note;
    // A voice that can still be heard starts undelayed.
    if (!events.fromSilence) return;
    const int wanted = saturateRound(voice_.note.deviation.onsetDelaySeconds * context_.rates.sampleRate);
    // The new start must stay inside this block. At 48 kHz, 0.0003 s asks for 14 samples, but if
    // the gate rises 4 samples before the end of the block, the delay is cut to 3.
    const int delay = std::min(wanted, kBlockSize - 1 - events.start);
    work_.gate = note_.gate;
    std::fill_n(work_.gate.begin() + events.start, delay, 0.0f);
    gate_ = &work_.gate;
    // Moved together with the gate, so that later stages place the start on the sample where the
    // gate now rises.
    events.start += delay;
}

void VoiceRenderer::renderPitch() {
    const bool held = note_.gate.last() > 0.0f;
    if (context_.isTail())
        work_.pitch = note_.pitch;
    else
        voice_.pitch.glide.render(context_, note_, work_.glideOrigin, work_.pitch);
    // Set after the glide has rendered, so that this voice was still given the pitch of the note
    // before.
    if (held && note_.isLatest) work_.glideOrigin = note_.pitch.last();
    // Not updated once the key is released, so key tracking stays on the last held pitch through
    // the release.
    if (held && !context_.isTail()) voice_.note.keyTrackNote = note_.pitch.last();

    const float padKeyOffset = voice_.note.kit.keyOffset(context_.inputs.kit);
    voice_.pitch.frequency.render(context_, work_.pitch, padKeyOffset, expression_, voice_.note.deviation,
                                  work_.frequency);
}

void VoiceRenderer::renderEnvelopes() {
    EnvelopeBlocks& blocks = work_.sources.envelopes;
    for (int e = 0; e < kEnvelopeCount; ++e) {
        const float timeFactor = e == 0 ? voice_.note.deviation.timeFactor : 1.0f;
        const EnvelopeDrive drive{*gate_, work_.controls.values, voice_.note.stageMods[e], trackedKey(), timeFactor};
        // An envelope that the plan does not need is cleared rather than left alone, or later
        // stages would read another voice's values.
        if (plan_->needsEnvelope[e])
            voice_.modulation.envelopes[e].render(context_, e, drive, blocks[e]);
        else
            blocks[e].clear();
    }

    // As a source, ENV1 is the note's loudness.
    work_.ampEnvelope = blocks[0];
    // The copy is taken first because the amplifier gets the envelope without this gain. The
    // product is then kept within 0 to 1: 0.9 with a gain of 1.2 gives 1, not 1.08.
    blocks[0] *= voice_.path.amplifier.velocityGain();
    clampBlock(blocks[0], 0.0f, 1.0f);
}

void VoiceRenderer::renderMatrix() {
    Voice::Modulation& modulation = voice_.modulation;
    modulation.sources.renderVoiceLfos(context_, work_.freeStarts);
    work_.targets.clear();
    // A tail must leave before display_ is used, since it has none. Its matrix is replayed from
    // this block's envelopes, without new note sources.
    if (context_.isTail()) return modulation.matrix.replay(work_.sources.envelopes, work_.targets);

    display_->slots = {};
    const bool hasWork = modulation.matrix.hasWork(*plan_);
    // Called even when the matrix has no work, because the cables, the stages and the display use
    // these sources too. The null tells it that no source blocks are wanted.
    modulation.sources.renderNoteSources(context_, voice_.note.velocity, expression_,
                                         hasWork ? &work_.sources : nullptr);
    if (hasWork)
        modulation.matrix.evaluateModMatrix(context_, *plan_, {modulation.sources, work_.sources}, work_.targets,
                                            *display_);
}

void VoiceRenderer::modulateStages() {
    Voice::Modulation& modulation = voice_.modulation;
    const EnvelopeBlocks& envelopes = work_.sources.envelopes;
    modulation.cables.render(context_, modulation.sources.lane(), work_.controls, work_.targets);
    modulation.timbre.render(context_, voice_.note.velocity, work_.timbre);
    // The third envelope drives the pitch offset. It works on the frequency that renderPitch()
    // left, so it has to come before the oscillator, the fold and the filters, which read that
    // block.
    voice_.pitch.offset.apply(context_, envelopes[2], work_.targets, work_.frequency);
    modulation.stages.render(context_,
                             {work_.controls, *plan_, modulation.sources, envelopes, work_.targets,
                              modulation.matrix.envelopeDrivenTargets(), expression_},
                             work_.sections);
}

// Everything ahead of the filters: the oscillator, the fold if it stands here, hiss and noise.
void VoiceRenderer::renderSource(Block64& signal) {
    Voice::Path& path = voice_.path;
    const NoteEvents& events = context_.note;
    const VoiceParams& params = context_.params;
    OscBlock& osc = work_.osc;

    // Rendered first, since the timing below takes its restart sample from the ramp. The filters
    // later use the same timing.
    path.declick.render(context_, work_.declick);
    timing_ = {.sampleRate = context_.rates.sampleRate,
               .voiceIndex = context_.voiceIndex,
               .noteStart = events.start,
               .restartSample = work_.declick.restartSample,
               .retrigger = events.retrigger,
               .startFromSilence = events.fromSilence};

    const float drift = voice_.modulation.drift.advance(context_);
    const bool switching = path.oscillator.render(
        context_, {timing_, work_.frequency, work_.timbre.depth, drift, work_.controls, work_.sections, work_.targets},
        osc);
    voice_.fold.beforeFilters(context_, foldInputs(), switching, osc);

    signal = osc.output;
    // Applied before hiss and noise are added, so the ramp does not dip them.
    if (work_.declick.running) signal *= work_.declick.gains;
    path.oscillatorDc.process(signal, kOscillatorDcRadiansPerSecond, context_.rates.sampleRate);
    path.hiss.add(context_.voiceIndex, trackedKey(), voice_.note.velocity, signal);

    const NoiseAndClickInputs noise{.timing = timing_,
                                    .noiseMix = work_.sections[Section::Noise],
                                    .velocity = voice_.note.velocity,
                                    .clickAmount = params.voiceParamValue(kParamClickAmt),
                                    .previousLevel = events.level,
                                    .afterFilters = params.isOn(kParamNoisePlace)};
    // Noise that belongs after the filters is left in a block of its own, which
    // shapeAfterFilters() adds to the signal.
    hasNoiseAfterFilters_ =
        renderNoiseAndClick(path.noise, path.oscillator.generators(), noise, osc, signal, work_.noiseAfterFilters);
}

void VoiceRenderer::filter(Block64& signal) {
    const BlockInputs& inputs = context_.inputs;
    const VoiceParams& params = context_.params;

    // Both filters' inputs are in use at once in renderFilters(), so each filter needs its own set
    // of working blocks.
    const auto inputsOf = [&](int index) -> FilterInputs {
        const FilterSpec& spec = kFilters[index];
        VoiceWorkspace::FilterBlocks& blocks = work_.filters[index];
        // The key's error and the timbre both multiply the cutoff: factors of 1.01 and 2 take 500
        // Hz to 1010 Hz.
        setScaled(blocks.cutoff, work_.sections[spec.cutoff], voice_.note.deviation.cutoffFactor);
        blocks.cutoff *= work_.timbre.cutoff;
        return {.code = {params.isOn(spec.type) ? FilterType::Ladder : FilterType::StateVariable,
                         params.choice(spec.mode, FilterMode::Notch)},
                .cutoffHz = blocks.cutoff,
                .resonance = applyModRangeBlock(work_.controls, work_.targets, spec.resonance, blocks.resonance),
                .drive = applyModRangeBlock(work_.controls, work_.targets, spec.drive, blocks.drive),
                .saturation = params.voiceParamValue(spec.saturation),
                .saturationMod = work_.targets.find(spec.saturationTarget),
                .keyTrack = work_.controls[spec.keyTrack],
                .locked = inputs.tuning.filterLock[index],
                .modeMorph = inputs.morph.filterMode[index]};
    };
    const FilterSectionInputs section{.timing = timing_,
                                      .filters = {inputsOf(0), inputsOf(1)},
                                      .frequency = work_.frequency,
                                      .allowedRatios = *inputs.tuning.lockSet,
                                      .parallel = params.isOn(kParamFilterRoute),
                                      .freshState = context_.freshState};

    work_.keyTrackOffset = renderFilters(voice_.path.filters, section, signal);
}

void VoiceRenderer::shapeAfterFilters(Block64& signal) {
    voice_.fold.afterFilters(foldInputs(), work_.osc, signal);
    voiceDcBlock(voice_.path.filterDc, context_.rates.sampleRate, signal);
    Voice::Path& path = voice_.path;
    // After the noise ends, the stage runs for one more block on empty input, so that what it
    // still holds can come out. The flag then falls and the stage is skipped.
    if (hasNoiseAfterFilters_ || path.noiseWaits) {
        signal += path.lateNoise.process(hasNoiseAfterFilters_ ? work_.noiseAfterFilters : Block64{});
        path.noiseWaits = hasNoiseAfterFilters_;
    }
}

void VoiceRenderer::amplify(Block64& signal) {
    const int gateEnvelope = plan_->gateEnvelope;
    // The amplitude envelope goes in without its velocity gain. If the plan names envelope 0 for
    // the gate, the gate gets the version that includes it.
    voice_.path.amplifier.process(context_,
                                  {work_.ampEnvelope, gateEnvelope, work_.sources.envelopes[gateEnvelope],
                                   work_.frequency, work_.controls, work_.targets, expression_},
                                  signal);
}

void VoiceRenderer::finishOutput(Block64& signal) {
    signal *= voice_.note.deviation.gain;
    voice_.path.output.process(context_.rates, signal);
    voice_.path.retriggerFade.process(context_, signal);
    // Cleared last, so the stages have moved on as usual and the measured level is zero.
    if (missedPad_) signal.clear();
}

void VoiceRenderer::showModulation() {
    const ModSources& sources = voice_.modulation.sources;
    VoiceModDisplay& display = *display_;
    display.slotsCurrent = true;
    showLaneCables(context_.inputs.modulation, sources.lane(), display);

    // The display outlives the block, so an old swing would stay visible if it were not reset when
    // the modulator is unused.
    display.modulatorSwing = {};
    if (work_.targets.modulatorAmounts()) {
        const auto [low, high] = std::ranges::minmax(work_.osc.modulatorSignal.samples);
        display.modulatorSwing = {low, high};
    }

    for (int i = 0; i < kLfoCount; ++i) {
        const VoiceLfo& lfo = sources.lfo(i);
        display.lfos[i] =
            lfo.isActive() ? std::optional(VoiceModDisplay::OwnLfo{lfo.now(), lfo.phase()}) : std::nullopt;
    }
    display.lane = sources.lane().isActive() ? std::optional(sources.lane().now()) : std::nullopt;
}

void VoiceRenderer::remember(float peak) {
    Voice::LastBlock& last = voice_.last;
    // Taken from the router's gate, not from the delayed copy. A tail holds this state as its gate
    // and therefore sees no edge.
    last.gateOpen = note_.gate.last() > 0.0f;
    last.noteStart = context_.note.start;
    last.pitch = work_.pitch.last();
    last.frequencyHz = work_.frequency.last();
    last.peak = peak;
    last.expression = lastValuesOf(expression_);
    last.ranEnvelope = plan_->needsEnvelope;
    last.loadEpoch = context_.inputs.loadEpoch;
}

// Used on both sides of the filters, so the fold gets the same values wherever it stands.
FoldInputs VoiceRenderer::foldInputs() const {
    return {.fold = work_.sections[Section::Fold],
            .bias = work_.sections[Section::FoldBias],
            .character = work_.sections[Section::FoldCharacter],
            .frequency = work_.frequency,
            .foldScale = voice_.note.deviation.foldScale,
            .modulator = work_.targets.modulatorAmounts()};
}

}  // namespace virela

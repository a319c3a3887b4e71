#include "voice/filter/Filter.h"

#include <algorithm>

#include "dsp/BlockMath.h"
#include "dsp/History.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kRampSeconds = 0.02f;  // for a stage that comes in or drops out
constexpr float kLowestDamping = 0.05f;

bool saturates(float amount) { return amount > 1e-4f; }

// Turns cutoffs in cycles per sample into integrator gains at `factor` steps per sample.
Block64 integratorGains(const Block64& cutoff, float factor) {
    const auto gain = [factor](auto wanted) {
        return tanPi(clampTo(wanted, kLowestCutoff, kHighestCutoff) * (1.0f / factor));
    };
    return isConstant(cutoff) ? Block64::filled(gain(cutoff.first())) : mapBlock(gain, cutoff);
}

Block64 scaled(Block64 block, float gain) { return block *= gain; }

}  // namespace

FilterPass::FilterPass(FilterState& state, const FilterInputs& in, const FilterNote& note)
    : state_(state), in_(in), timing_(note.timing), rampStep_(1.0f / (kRampSeconds * note.timing.sampleRate)) {
    selectCode();
    settleCutoff(note);
    settleSaturation();
    settleDrivePresence(state_.softClip, in_.drive, rampStep_, timing_.startsNote(), drivePresence_);
}

// A type starts from silence when it takes over, whether at once with a note or through a crossfade.
void FilterPass::selectCode() {
    const FilterType before = state_.code.to().type;
    if (!timing_.isTail()) state_.code.select(in_.code, timing_.startsNote());
    if (state_.code.to().type != before) clearStateOf(state_.code.to().type);
}

void FilterPass::clearStateOf(FilterType type) {
    if (type == FilterType::Ladder) {
        state_.ladder = {};
    } else {
        state_.plain = {};
        state_.saturating = {};
        state_.boost = {};
    }
}

void FilterPass::settleCutoff(const FilterNote& note) {
    locked_ = in_.locked && note.allowedRatios.count > 0;
    if (locked_) {
        const float lockedHz = lockCutoffToScale(in_.cutoffHz.last(), note.pitchHz, note.allowedRatios);
        state_.lock.render(lockedHz, timing_.noteStart >= 0 || note.freshState, timing_.sampleRate, cutoff_);
    } else {
        state_.lock.release();
        keyTrackFactor_ = keyTrackFactor(in_.keyTrack, note.pitchHz);
        setScaled(cutoff_, in_.cutoffHz, keyTrackFactor_);
    }
}

void FilterPass::settleSaturation() {
    const float amount = clamp01(in_.saturation);
    const bool jumps = timing_.noteStart >= 0 || !state_.saturation;
    fillRamp(saturation_, state_.saturation.value_or(amount), amount);
    state_.saturation = amount;
    if (in_.saturationMod) {
        saturation_ += *in_.saturationMod;
        clampBlock(saturation_, 0.0f, 1.0f);
    }

    const auto wantedAt = [&](int i) { return saturates(in_.saturationMod ? saturation_[i] : amount) ? 1.0f : 0.0f; };
    // A form that a note switches to at once was left as it stopped, and must start from silence as after a fade.
    startRamp_ = state_.saturationRamp;
    float ramp = jumps ? wantedAt(0) : startRamp_;
    if (!in_.saturationMod && ramp == wantedAt(0)) {
        // Either form alone.
        saturationRamp_.fill(ramp);
        saturationLateness_.fill(ramp);
        saturationShare_.fill(ramp);
        saturationLate_ = ramp > 0.0f;
        state_.saturationRamp = ramp;
        return;
    }
    for (int i = 0; i < kBlockSize; ++i)
        saturationRamp_[i] = ramp = clamp01(wantedAt(i) > 0.0f ? ramp + rampStep_ : ramp - rampStep_);
    state_.saturationRamp = ramp;

    // The way in: first the plain form slides back into line with the saturating one, then that one takes over.
    saturationLateness_ =
        mapBlock([](Float4 r) { return fastRaisedCosine(minOf(2.0f * r, Float4(1.0f))); }, saturationRamp_);
    saturationShare_ =
        mapBlock([](Float4 r) { return fastRaisedCosine(clampTo(2.0f * r - 1.0f, 0.0f, 1.0f)); }, saturationRamp_);
    saturationLate_ = peakOf(saturationRamp_) > 0.0f;
}

bool FilterPass::switchesType() const { return state_.code.from().type != state_.code.to().type; }

Block64 FilterPass::ladderShare() const {
    Block64 share = state_.code.progress();
    if (state_.code.to().type != FilterType::Ladder) setScaled(share, share, -1.0f, 1.0f);
    return share;
}

// In the quarter of a type switch next to it, the state-variable side slides into line with the later ladder.
Block64 FilterPass::switchLatency() const {
    return mapBlock(
        [](Float4 share, Float4 lateness) {
            return fastRaisedCosine(minOf(4.0f * share, Float4(1.0f))) *
                   (float{kLadderLatency} - kSaturatingSvfLatency * lateness);
        },
        ladderShare(), saturationLateness_);
}

Block64 FilterPass::latency() const {
    Block64 own = drivePresence_.latency();
    if (!switchesType() && state_.code.to().type == FilterType::Ladder) return own += float{kLadderLatency};
    addScaled(own, saturationLateness_, kSaturatingSvfLatency);
    return switchesType() ? own + switchLatency() : own;
}

// The fader's blend goes before a mode switch, which its own passing of the middle sets off.
ModeBlend FilterPass::modesOf(FilterType type) const {
    const FilterCode from = state_.code.from(), to = state_.code.to();
    if (switchesType()) {
        const FilterMode mode = to.type == type ? to.mode : from.mode;
        return {mode, mode};
    }

    const FilterModeMorph& morph = in_.modeMorph;
    if (type == FilterType::StateVariable && morph.morphing && FilterMode{morph.mode} == to.mode)
        return {FilterMode{morph.modeA}, FilterMode{morph.modeB}, Block64::filled(morph.mix)};
    if (from == to) return {to.mode, to.mode};
    return {from.mode, to.mode, mapBlock(fastRaisedCosine<Float4>, state_.code.progress())};
}

// In cycles per sample.
Block64 FilterPass::voicedCutoff(const ModeBlend& modes, const Block64& damping) const {
    const auto factorOf = [&](FilterMode mode) {
        return locked_ ? filterBandwidthComp(mode, cutoff_, damping, timing_.sampleRate)
                       : filterCutoffComp(mode, cutoff_);
    };
    Block64 factor = factorOf(modes.to);
    if (modes.morphing()) factor = mapBlock(blend<Float4>, factorOf(modes.from), factor, modes.amount);
    return mapBlock([period = 1.0f / timing_.sampleRate](Float4 hz, Float4 by) { return hz * by * period; }, cutoff_,
                    factor);
}

// Each form runs only while it is heard, and starts from silence when it comes back.
void FilterPass::runStateVariable(const Block64& input, const LatencyHistory& history, const Block64* delay,
                                  Block64& out) {
    const ModeBlend modes = modesOf(FilterType::StateVariable);
    const Block64 damping = mapBlock([](Float4 r) { return maxOf(1.0f - r, Float4(kLowestDamping)); }, in_.resonance);
    const Block64 cutoff = voicedCutoff(modes, damping);
    const auto rampBefore = [&](SampleRun run) { return run.begin > 0 ? saturationRamp_[run.begin - 1] : startRamp_; };

    // The plain form and the boost's ladder, which run at the sample rate, wait for the saturating form.
    const Block64 in = delay ? delayBy(*delay, history, input) : input;
    Block64 waited = in;
    if (saturationLate_) {
        Block64 waiting = delay ? *delay : Block64{};
        addScaled(waiting, saturationLateness_, kSaturatingSvfLatency);
        waited = delayBy(waiting, history, input);
    }

    forEachRun(
        saturationRamp_, [](float ramp) { return ramp < 1.0f; },
        [&](SampleRun run) {
            if (rampBefore(run) >= 1.0f) state_.plain = {};
            renderSvf(state_.plain, {integratorGains(cutoff, 1.0f), damping, modes}, run, waited, out);
        });
    forEachRun(
        saturationRamp_, [](float ramp) { return ramp > 0.0f; },
        [&](SampleRun run) {
            if (rampBefore(run) <= 0.0f) state_.saturating = {};
            Block64 saturated;
            renderSvf4x(state_.saturating, {integratorGains(cutoff, 4.0f), damping, modes}, saturation_, run, in,
                        saturated);
            for (int i = run.begin; i < run.end; ++i) out[i] = blend(out[i], saturated[i], saturationShare_[i]);
        });

    boostResonance(state_.boost, scaled(cutoff_, 1.0f / timing_.sampleRate), in_.resonance, rampStep_, waited, out);
}

void FilterPass::runLadder(const Block64& in, Block64& out) {
    const Block64 cutoff = scaled(cutoff_, 1.0f / timing_.sampleRate);
    const ModeBlend modes = modesOf(FilterType::Ladder);
    ladderFilter2x(state_.ladder, {cutoff, in_.resonance, saturation_, saturationRamp_, modes}, in, out);
}

// The two types are crossfaded only while they are in line, or they would comb.
void FilterPass::runTypeSwitch(const Block64& in, const LatencyHistory& history, Block64& out) {
    const Block64 delay = switchLatency();
    runStateVariable(in, history, &delay, out);
    Block64 ladder;
    runLadder(in, ladder);
    out = mapBlock(
        [](Float4 stateVariable, Float4 other, Float4 share) {
            return blend(stateVariable, other, fastRaisedCosine(clampTo((share - 0.25f) * (4.0f / 3.0f), 0.0f, 1.0f)));
        },
        out, ladder, ladderShare());
}

void FilterPass::process(Block64& signal) {
    const LatencyHistory history = state_.input;
    appendToHistory(state_.input, signal.samples);

    Block64 filtered;
    if (switchesType())
        runTypeSwitch(signal, history, filtered);
    else if (state_.code.to().type == FilterType::Ladder)
        runLadder(signal, filtered);
    else
        runStateVariable(signal, history, nullptr, filtered);
    state_.code.finishBlock();

    signal = filtered;
    applyFilterDrive(state_.softClip, in_.drive, drivePresence_, signal);
}

}  // namespace virela

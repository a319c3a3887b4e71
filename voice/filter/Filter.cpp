#include "voice/filter/Filter.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kRampSeconds = 0.02f;  // for a stage that comes in or drops out
constexpr float kLowestDamping = 0.05f;

constexpr float kNoSaturation = 1e-4f;
constexpr float kFullFromSaturation = 20.0f;  // per unit above none: the saturation ramp reaches 1 at 0.05

float moveToward(float from, float to, float step) { return std::clamp(to, from - step, from + step); }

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
    delayControls();
    settleDrivePresence(state_.softClip, lateDrive_, rampStep_, timing_.startsNote(), drivePresence_);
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

// The amount glides to a new setting, since a jump of the tanh curves would tick. The saturation ramp follows the
// saturating form's share of the output: a light saturation blends only a little of the form into the plain one, so
// that the form's half-bands do not take the top off the note, and any change of that share takes 20 ms from none to
// all. A form starts from silence when it comes back, and is heard only from a raised cosine of the ramp, which is
// still small while its half-bands fill.
void FilterPass::settleSaturation() {
    const float target = clamp01(in_.saturation);
    const bool jumps = timing_.noteStart >= 0 || !state_.saturation;
    float amount = jumps ? target : *state_.saturation;
    const auto wanted = [](float amount) { return clamp01((amount - kNoSaturation) * kFullFromSaturation); };
    startRamp_ = state_.saturationRamp;
    float ramp = jumps ? wanted(target) : startRamp_;
    if (!in_.saturationMod && amount == target && ramp == wanted(target)) {
        // At rest.
        saturation_.fill(amount);
        saturationRamp_.fill(ramp);
        saturationShare_.fill(fastRaisedCosine(ramp));
        state_.saturation = amount;
        state_.saturationRamp = ramp;
        return;
    }

    for (float& sample : saturation_) sample = amount = moveToward(amount, target, rampStep_);
    state_.saturation = amount;
    if (in_.saturationMod) {
        saturation_ += *in_.saturationMod;
        clampBlock(saturation_, 0.0f, 1.0f);
    }
    for (int i = 0; i < kBlockSize; ++i)
        saturationRamp_[i] = ramp = moveToward(ramp, wanted(saturation_[i]), rampStep_);
    state_.saturationRamp = ramp;
    saturationShare_ = mapBlock(fastRaisedCosine<Float4>, saturationRamp_);
}

// The forms behind the input's delay, and the drive behind them, hear their controls as late as their sound. At a note
// the settings apply at once, as the note comes through.
void FilterPass::delayControls() {
    if (timing_.startsNote()) {
        state_.lateCutoff.fill(cutoff_.first());
        state_.lateResonance.fill(in_.resonance.first());
        state_.lateDrive.fill(in_.drive.first());
    }
    lateCutoff_ = state_.lateCutoff.process(cutoff_);
    lateResonance_ = state_.lateResonance.process(in_.resonance);
    lateDrive_ = state_.lateDrive.process(in_.drive);
}

bool FilterPass::switchesType() const { return state_.code.from().type != state_.code.to().type; }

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
Block64 FilterPass::voicedCutoff(const Block64& hz, const ModeBlend& modes, const Block64& damping) const {
    const auto factorOf = [&](FilterMode mode) {
        return locked_ ? filterBandwidthComp(mode, hz, damping, timing_.sampleRate) : filterCutoffComp(mode, hz);
    };
    Block64 factor = factorOf(modes.to);
    if (modes.morphing()) factor = mapBlock(blend<Float4>, factorOf(modes.from), factor, modes.amount);
    return mapBlock([period = 1.0f / timing_.sampleRate](Float4 at, Float4 by) { return at * by * period; }, hz,
                    factor);
}

// Each form runs only while it is heard, and starts from silence when it comes back.
void FilterPass::runStateVariable(const Heard& in, Block64& out) {
    const ModeBlend modes = modesOf(FilterType::StateVariable);
    const Block64 damping = mapBlock([](Float4 r) { return maxOf(1.0f - r, Float4(kLowestDamping)); }, lateResonance_);
    const Block64 cutoff = voicedCutoff(lateCutoff_, modes, damping);
    const auto rampBefore = [&](SampleRun run) { return run.begin > 0 ? saturationRamp_[run.begin - 1] : startRamp_; };

    forEachRun(
        saturationRamp_, [](float ramp) { return ramp < 1.0f; },
        [&](SampleRun run) {
            if (rampBefore(run) >= 1.0f) state_.plain = {};
            renderSvf(state_.plain, {integratorGains(cutoff, 1.0f), damping, modes}, run, in.byPlainForm, out);
        });
    forEachRun(
        saturationRamp_, [](float ramp) { return ramp > 0.0f; },
        [&](SampleRun run) {
            if (rampBefore(run) <= 0.0f) state_.saturating = {};
            Block64 saturated;
            renderSvf4x(state_.saturating, {integratorGains(cutoff, 4.0f), damping, modes}, saturation_, run,
                        in.bySaturatingForm, saturated);
            for (int i = run.begin; i < run.end; ++i) out[i] = blend(out[i], saturated[i], saturationShare_[i]);
        });

    boostResonance(state_.boost, scaled(lateCutoff_, 1.0f / timing_.sampleRate), lateResonance_, rampStep_,
                   in.byPlainForm, out);
}

void FilterPass::runLadder(const Block64& in, Block64& out) {
    const Block64 cutoff = scaled(cutoff_, 1.0f / timing_.sampleRate);
    const ModeBlend modes = modesOf(FilterType::Ladder);
    ladderFilter2x(state_.ladder, {cutoff, in_.resonance, saturation_, saturationRamp_, modes}, in, out);
}

// Both types are in line, so the switch is a plain crossfade. The type that takes over starts from silence, and is
// heard only once its half-bands are full.
void FilterPass::runTypeSwitch(const Heard& in, Block64& out) {
    Block64 ladder;
    runStateVariable(in, out);
    runLadder(in.byLadder, ladder);
    const bool toLadder = state_.code.to().type == FilterType::Ladder;
    out = mapBlock(
        [toLadder](Float4 stateVariable, Float4 other, Float4 progress) {
            const Float4 incoming = fastRaisedCosine(clampTo((progress - 0.25f) * (4.0f / 3.0f), 0.0f, 1.0f));
            return blend(stateVariable, other, toLadder ? incoming : 1.0f - incoming);
        },
        out, ladder, state_.code.progress());
}

void FilterPass::process(Block64& signal) {
    const Block64 bySaturatingForm = state_.input.peek<kFilterTypeLatency - kSaturatingSvfLatency>(signal);
    const Block64 byPlainForm = state_.input.process(signal);
    const Heard heard{.byLadder = signal, .bySaturatingForm = bySaturatingForm, .byPlainForm = byPlainForm};

    Block64 filtered;
    if (switchesType())
        runTypeSwitch(heard, filtered);
    else if (state_.code.to().type == FilterType::Ladder)
        runLadder(signal, filtered);
    else
        runStateVariable(heard, filtered);
    state_.code.finishBlock();

    signal = filtered;
    applyFilterDrive(state_.softClip, lateDrive_, drivePresence_, signal);
}

// A form that rests keeps what it held when it stopped, which does not count. The ladder is left out: under the bias of
// its feedback curve its poles come to rest away from 0.
float FilterState::ringing() const {
    if (code.to().type == FilterType::Ladder && !code.running()) return 0.0f;
    const auto integrators = [](const SvfIntegrators& held) { return std::abs(held.band) + std::abs(held.low); };
    float sum = 0.0f;
    if (saturationRamp < 1.0f) sum += integrators(plain);
    if (saturationRamp > 0.0f) sum += integrators(saturating.integrators);
    return sum;
}

}  // namespace virela

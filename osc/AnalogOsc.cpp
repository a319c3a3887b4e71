/*
 * Renders one block of a detuned, hard-synced oscillator stack with square sub-octaves and an
 * optional second oscillator, at two steps per sample, then decimates it. Drift, tuning and the
 * target mix are settled once per block, while pitch, shape, sync and sub levels follow each
 * sample. The second oscillator steps first, because its output bends the stack's increment. Edges
 * leave corrections in Residues, and finishStep adds them as it releases each value one step late.
 * Phases, held values and filter history carry over in AnalogOscState.
 */
#include "osc/AnalogOsc.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "dsp/DriftWalk.h"
#include "dsp/VectorMath.h"
#include "osc/AnalogWave.h"
#include "osc/PhaseNoise.h"

namespace virela {
namespace {

constexpr StackRow kDetuneOffsets = {0.0f, -1.0f, 1.0f, -0.6667f, 0.6667f, -0.3333f, 0.3333f};
constexpr StackRow kStartPhases = {0.0f, 0.196f, 0.033f, 0.12f, 0.009f, 0.413f, 0.672f};
constexpr float kPitchDriftCents = 2.0f;
constexpr float kPulseWidthDrift = 0.02f;
// Keeps increments above zero, because polyBlepCorrect divides by them.
constexpr float kSlowestStep = 1e-6f;    // cycles
constexpr float kLatencySamples = 8.0f;  // of the edge smoothing and the decimator
constexpr int kPreRollLength = 49;       // fills the decimator, then gives the re-prime samples

// What holds for both steps of one sample.
struct SampleControls {
    AnalogWave stackWave, osc2Wave;
    AnalogMix mix;
    float increment;  // cycles per step
    float syncRatio;
    float sub1Level, sub2Level;
};

AnalogMix blendMix(const AnalogMix& from, const AnalogMix& to, float amount) {
    return {blend(from.wave, to.wave, amount), blend(from.level, to.level, amount), blend(from.ring, to.ring, amount),
            blend(from.crossFm, to.crossFm, amount)};
}

bool usesOsc2(const AnalogMix& mix) { return mix.level > 0.0f || mix.ring > 0.0f || mix.crossFm > 0.0f; }

// Hands out the previous naive value with its corrections, now that the edges after it are known.
float finishStep(AnalogOscState::Smoothing& smoothing, const Residues& residues, float naive) {
    // The carry is the last step's after part, so it belongs to the value released now. A saw
    // falling by 2 at a quarter of a step adds -0.5625 to the value before the edge and 0.0625 to
    // the one after.
    const float corrected = smoothing.previous + smoothing.carry + residues.before;
    smoothing = {naive, residues.after};
    return corrected;
}

// One block's work, at two steps per sample.
class AnalogRenderer {
public:
    AnalogRenderer(AnalogOscState& state, OscGenerators& generators, const OscInputs& in, OscBlock& out)
        : state_(state), generators_(generators), in_(in), out_(out) {}

    void render(const AnalogInputs& analog) {
        const BlockTiming& timing = in_.timing;
        out_.begin(in_.frequency, timing.sampleRate);
        increment_ = applyPhaseNoise(generators_, in_, 0.0f, out_);
        advanceDrift();
        state_.slavePhase.back() = 0.0f;  // the spare only creeps, so from here it never meets an edge
        tuneStack(analog.detuneCents);
        setUpOsc2(analog);

        OversampledBlock<2> steps;
        int decimated = 0;
        const auto decimateUpTo = [&](int end) {
            state_.decimator.process(&steps[2 * decimated], {&out_.output[decimated], out_.output.data() + end});
            decimated = end;
        };
        for (int i = 0; i < kBlockSize; ++i) {
            const SampleControls controls = controlsAt(i);
            // A note start arms the random restart, so it has to come first when both fall on one
            // sample.
            if (i == timing.noteStart) startNote();
            if (i == timing.restartSample && state_.randomStartArmed && !timing.isTail()) {
                // The samples before the restart must pass the filter now, because the pre-roll
                // overwrites its history.
                decimateUpTo(i);
                restartAtRandom(controls);
                out_.restartSample = i;
            }
            analogOscSample(controls, &steps[2 * i]);
            out_.fundamentalGain[i] = controls.stackWave.foldedFundamentalGain();
            // The reported phase is held back to match the delayed output: 0.05 at 0.01 cycles per
            // sample becomes -0.03, which wraps to 0.97.
            const float phase = state_.masterPhase[0] - kLatencySamples * increment_[i];
            out_.phase[i] = phase < 0.0f ? phase + 1.0f : phase;
        }
        decimateUpTo(kBlockSize);
    }

private:
    void advanceDrift() {
        AnalogOscState::Drift& drift = state_.drift;
        const auto sideCents = std::span(drift.cents).subspan(1);
        // A zero generator state marks a drift not yet begun. The seed depends on the voice index,
        // and the first values are drawn at once, so that a voice does not begin without drift.
        if (drift.generator.state == 0) {
            const auto voice = static_cast<std::uint32_t>(std::max(in_.timing.voiceIndex, 0));
            drift.generator.seedIfUnused(2610411u - voice * 2048144777u);
            for (float& cents : sideCents) cents = driftDraw(drift.generator, kPitchDriftCents);
            drift.pulseWidth = driftDraw(drift.generator, kPulseWidthDrift);
        }

        const float pole = fastExp(-44.8f / in_.timing.sampleRate);
        for (float& cents : sideCents) driftWalk(cents, drift.generator, pole, kPitchDriftCents);
        // The old width is kept so that controlsAt can ramp to the new one without a jump.
        startPulseDrift_ = drift.pulseWidth;
        driftWalk(drift.pulseWidth, drift.generator, pole, kPulseWidthDrift);
    }

    // The side oscillators come in over the first quarter of the spread, at constant power.
    void tuneStack(float detuneCents) {
        const float spread = clamp01(in_.fmIndex[kMidBlock] * in_.fmDepth[kMidBlock] / 0.2f);
        const float sideShare = std::min(4.0f * spread, 1.0f);
        // The squared gains add up to 1. A side share of 0.5 gives the centre 0.632 and each of
        // the six sides 0.316.
        gains_[0] = 1.0f / std::sqrt((kAnalogStackSize - 1) * sideShare * sideShare + 1.0f);
        std::fill_n(&gains_[1], kAnalogStackSize - 1, gains_[0] * sideShare);
        sounding_ = sideShare > 0.0f ? kAnalogStackSize : 1;

        const float cents = detuneCents * spread;
        // Drift fades in with the detune, in full from 2 cents, so a stack without detune stays in
        // tune.
        const float driftShare = std::min(cents * 0.5f, 1.0f);
        for (int j = 0; j < sounding_; ++j)
            ratios_[j] = fastExp2((kDetuneOffsets[j] * cents + state_.drift.cents[j] * driftShare) / 1200.0f);
    }

    void setUpOsc2(const AnalogInputs& analog) {
        const bool freshNote = in_.timing.noteStart >= 0 && !in_.timing.retrigger;
        // A fresh note takes its mix at once; otherwise the mix ramps from the end of the last
        // block, which has to be read before the next line overwrites it.
        startMix_ = freshNote ? analog.mix : state_.mix.value_or(analog.mix);
        state_.mix = analog.mix;
        // Checking both ends keeps the oscillator running while its last share fades out.
        osc2InUse_ = usesOsc2(startMix_) || usesOsc2(analog.mix);

        osc2Ratio_ = analog.osc2Ratio;
        if (const RatioLockSet* lock = analog.ratioLock; lock && lock->count > 0)
            osc2Ratio_ = static_cast<float>(lock->ratios[lock->nearestRatioIndex(osc2Ratio_)]);
    }

    SampleControls controlsAt(int i) const {
        const float pulseDrift = blend(startPulseDrift_, state_.drift.pulseWidth, rampFraction(i));
        const auto drifted = [pulseDrift](float shape) {
            AnalogWave wave = analogShapeWeights(shape);
            wave.pulseWidth = clampTo(wave.pulseWidth + pulseDrift, 0.1f, 0.9f);
            return wave;
        };

        // Positive feedback feeds the first sub-octave and negative the second, so -0.3 gives
        // levels 0 and 0.3.
        SampleControls controls{.stackWave = drifted(in_.shape[i]),
                                .increment = 0.5f * increment_[i],
                                .syncRatio = in_.ratio[i],
                                .sub1Level = clamp01(in_.feedback[i]),
                                .sub2Level = clamp01(-in_.feedback[i])};
        if (osc2InUse_) {
            controls.mix = blendMix(startMix_, *state_.mix, rampFraction(i));
            controls.osc2Wave = drifted(controls.mix.wave);
        }
        return controls;
    }

    void startNote() {
        // This comes before the return, because a retriggered note keeps its phases but still sets
        // or clears the restart.
        state_.randomStartArmed = in_.timing.startFromSilence;
        if (in_.timing.retrigger) return;
        state_.masterPhase = state_.slavePhase = kStartPhases;
        state_.sub1 = 1.0f;
        state_.osc2Phase = 0.0f;
        state_.osc2 = {};
    }

    void restartAtRandom(const SampleControls& controls) {
        Xorshift32& generator = generators_.startPhase(in_.timing);
        // The top 24 bits fit a float exactly, so a draw can be 0 but never reaches 1, where a
        // phase would already have wrapped.
        const auto draw = [&] { return static_cast<float>(generator.next() >> 8) * 0x1p-24f; };
        std::generate_n(state_.masterPhase.begin(), kAnalogStackSize, draw);
        state_.slavePhase = state_.masterPhase;
        state_.osc2Phase = draw();
        state_.randomStartArmed = false;

        std::array<float, 2 * kPreRollLength> steps;
        std::array<float, kPreRollLength> preRoll;
        // These steps use the controls of the restart sample and move the phases on. Decimated,
        // they replace the filter's history, so the next real sample continues from them.
        for (int i = 0; i < kPreRollLength; ++i) analogOscSample(controls, &steps[2 * i]);
        state_.decimator.process(steps.data(), preRoll);
        std::ranges::copy(std::span(preRoll).last<kReprimeLength>(), out_.reprimeSamples.begin());
    }

    void analogOscSample(const SampleControls& controls, float* twoSteps) {
        const AnalogMix& mix = controls.mix;
        for (float& step : std::span(twoSteps, 2)) {
            const float osc2 = osc2InUse_ ? stepOsc2(controls) : 0.0f;
            // Cross-FM may slow the stack to a standstill but not reverse it, because the edge
            // tests expect rising phases.
            const float stack = stepStack(controls, controls.increment * maxOf(1.0f + mix.crossFm * osc2, 0.0f));
            step = blend(stack + mix.level * osc2, stack * osc2, mix.ring);
        }
    }

    float stepOsc2(const SampleControls& controls) {
        const float increment = clampTo(controls.increment * osc2Ratio_, kSlowestStep, kBandLimit);
        Residues residues;
        state_.osc2Phase = polyBlepCorrect(residues, controls.osc2Wave, state_.osc2Phase, increment, 0.0f, 1.0f, 1.0f);
        return finishStep(state_.osc2, residues, controls.osc2Wave.naive(state_.osc2Phase));
    }

    float stepStack(const SampleControls& controls, float increment) {
        Residues residues;
        float sum = 0.0f;
        if (sounding_ == 1) {
            advanceOne(0, controls, increment, residues);
            sum = controls.stackWave.naive(state_.slavePhase[0]);
        } else {
            Float4 sums(0.0f);
            // The second group includes the spare, which has gain 0. The scalar loop leaves it
            // out.
            for (int first = 0; first < kAnalogStackSize; first += kLanes) {
                if (!advanceFourSmoothly(first, controls, increment))
                    for (int j = first; j < std::min(first + kLanes, kAnalogStackSize); ++j)
                        advanceOne(j, controls, increment, residues);
                sums += load(&gains_[first]) * controls.stackWave.naive(load(&state_.slavePhase[first]));
            }
            sum = xsimd::hadd(sums);
        }
        sum += controls.sub1Level * state_.sub1 + controls.sub2Level * state_.sub2;
        return finishStep(state_.stack, residues, sum);
    }

    // The steps of masters and their slaves.
    template <FloatOrVector T>
    std::pair<T, T> stepsOf(int j, const SampleControls& controls, float increment) const {
        const T master = minOf(increment * load<T>(&ratios_[j]), T(kBandLimit));
        return {master, clampTo(master * controls.syncRatio, kSlowestStep, kBandLimit)};
    }

    // Most steps hold no edge at all. Where one does, this changes nothing and gives false.
    bool advanceFourSmoothly(int first, const SampleControls& controls, float increment) {
        const auto [masterStep, slaveStep] = stepsOf<Float4>(first, controls, increment);
        const Float4 master = load(&state_.masterPhase[first]) + masterStep;
        const Float4 slave = load(&state_.slavePhase[first]);
        // A master wrap counts too, because it resets the slave even where the slave itself meets
        // no edge.
        const auto eventful = controls.stackWave.meetsEdge(slave, slave + slaveStep) | (master >= Float4(1.0f));
        if (xsimd::any(eventful)) return false;
        store(&state_.masterPhase[first], master);
        store(&state_.slavePhase[first], slave + slaveStep);
        return true;
    }

    void advanceOne(int j, const SampleControls& controls, float increment, Residues& residues) {
        const auto [masterStep, slaveStep] = stepsOf<float>(j, controls, increment);
        float& master = state_.masterPhase[j];
        float& slave = state_.slavePhase[j];
        if (master + masterStep < 1.0f) {
            slave = polyBlepCorrect(residues, controls.stackWave, slave, slaveStep, 0.0f, 1.0f, gains_[j]);
            master += masterStep;
        } else {
            // The share of the step before the master wraps: from 0.98 with step 0.05 it is 0.4,
            // and the master lands on 0.03. The limit catches rounding past 1.
            const float at = minOf((1.0f - master) / masterStep, 1.0f);
            slave = hardSync(residues, controls.stackWave, slave, slaveStep, at, gains_[j]);
            master = (master + masterStep) - 1.0f;
            // Only the centre drives the subs, so detune leaves them on the note's pitch.
            if (j == 0) flipSubOctaves(residues, controls, at);
        }
    }

    // A step in which the slave is thrown back to the start of its cycle. Gives its new phase.
    static float hardSync(Residues& residues, const AnalogWave& wave, float phase, float step, float at, float gain) {
        // Runs up to the reset, corrects the jump there, then runs the rest from phase 0. From 0.3
        // with step 0.1 and a reset at 0.4, the slave reaches 0.34 and ends at 0.06.
        const float reached = polyBlepCorrect(residues, wave, phase, step, 0.0f, at, gain);
        // At a sync ratio of 1 the jump still counts once: if the slave has just wrapped by
        // itself, polyBlepCorrect has corrected it and almost nothing is left here.
        residues.addStep(at, (wave.naive(0.0f) - wave.naive(reached)) * gain);
        residues.addCorner(at, (wave.slope(0.0f) - wave.slope(reached)) * step * gain);
        return polyBlepCorrect(residues, wave, 0.0f, step, at, 1.0f, gain);
    }

    void flipSubOctaves(Residues& residues, const SampleControls& controls, float at) {
        const auto flip = [&](float& square, float level) {
            square = -square;
            // The sign has already turned, so the jump is twice the new value: from -1 to 1 it is
            // 2.
            residues.addStep(at, 2.0f * square * level);
        };
        flip(state_.sub1, controls.sub1Level);
        // The second square turns on each rise of the first, so it repeats every four master
        // cycles, two octaves down.
        if (state_.sub1 > 0.0f) flip(state_.sub2, controls.sub2Level);
    }

    AnalogOscState& state_;
    OscGenerators& generators_;
    const OscInputs& in_;
    OscBlock& out_;

    Block64 increment_;  // with phase noise
    // The spare's gain and ratio stay 0, since tuneStack does not write them.
    StackRow gains_{}, ratios_{};
    int sounding_ = 1;
    float startPulseDrift_ = 0.0f;
    AnalogMix startMix_;
    float osc2Ratio_ = 1.0f;
    bool osc2InUse_ = false;
};

}  // namespace

void renderAnalogOsc(AnalogOscState& state, OscGenerators& generators, const OscInputs& in, const AnalogInputs& analog,
                     OscBlock& out) {
    AnalogRenderer(state, generators, in, out).render(analog);
}

}  // namespace virela

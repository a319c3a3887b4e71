/*
 * Renders one block of a phase-modulated oscillator: a modulator sine, scaled to cycles, moves the
 * phase of a carrier that plays a sine, a warped shape or a sum of partials. A renderer built for
 * the one call prepares the increments, the modulation depth and the feedback, then takes one of
 * three paths: partials, four times oversampled, or single rate. Phases, feedback history and the
 * chosen rate live in `ComplexOscState` and carry over to the next block. The preparing steps feed
 * one another, so their order matters.
 */
#include "osc/ComplexOsc.h"

#include <cmath>

#include "base/Saturate.h"
#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "osc/FastSine.h"
#include "osc/PhaseNoise.h"
#include "osc/WarpShape.h"

namespace virela {
namespace {

constexpr float kNarrowIndex = 0.2f;  // the top of the FM parameter's range

// Only the top 24 bits count, so the result never rounds up to a whole cycle.
float toCycles(std::uint32_t phase) { return static_cast<float>(static_cast<std::int32_t>(phase >> 8)) * 0x1p-24f; }

// Advances a phase `Factor` times per sample and writes it down in cycles. A step of half a cycle or more, either
// way, becomes half a cycle.
template <int Factor>
void phaseAccumBlock(std::uint32_t& accumulator, const Block64& increment, float* cycles) {
    // Steps are signed, so a negative increment runs the phase backwards, and the unsigned sum
    // wraps at exactly one cycle. With a factor of 1, an increment of 0.25 becomes 2^30, which
    // takes a phase of 0xC0000000 to 0.
    std::array<std::int32_t, kBlockSize> steps;
    for (int i = 0; i < kBlockSize; i += kLanes)
        xsimd::nearbyint_as_int(load(&increment[i]) * (0x1p32f / Factor)).store_unaligned(&steps[i]);

    std::array<std::uint32_t, Factor * kBlockSize> phases;
    std::uint32_t phase = accumulator;
#pragma GCC unroll 4
    for (int i = 0; i < kBlockSize; ++i)
        for (int j = 0; j < Factor; ++j) phases[Factor * i + j] = phase += static_cast<std::uint32_t>(steps[i]);
    accumulator = phase;
    for (int i = 0; i < Factor * kBlockSize; ++i) cycles[i] = toCycles(phases[i]);
}

Block64 sineFromPhaseBlock(const Block64& phase) { return mapBlock(fastSine<Float4>, phase); }

// What the carrier adds to its own phase. Negative amounts feed back the second harmonic.
float feedbackPhase(const FeedbackHistory& history, float amount) {
    // Averaging two outputs cancels a part that flips sign at every sample. For a mean of cos(a)
    // the negative branch yields cos(2a), hence the second harmonic. With a mean of 0.5, an amount
    // of 1 adds 0.16 x 0.5 = 0.08 cycles, and -1 adds 0.16 x -1 x -0.5, also 0.08.
    const float mean = (history.last + history.beforeLast) * 0.5f;
    return 0.16f * amount * (amount >= 0.0f ? mean : 2.0f * mean * mean - 1.0f);
}

// The Sine or the Warp shape, or a crossfade between the two.
struct Waveform {
    ShapeMode from = ShapeMode::Sine, to = ShapeMode::Sine;
    Block64 crossfade;
    Block64 shape;
    WarpMipRef mip;

    bool isSine() const { return from == ShapeMode::Sine && to == ShapeMode::Sine; }

    float of(ShapeMode mode, float phase, int sample) const {
        return mode == ShapeMode::Warp ? warpShape(phase, shape[sample], mip) : fastSine(phase);
    }

    float at(float phase, int sample) const {
        const float value = of(to, phase, sample);
        return from == to ? value : blend(of(from, phase, sample), value, crossfade[sample]);
    }
};

// One block's work. Its members are what the three paths have in common.
class ComplexRenderer {
public:
    ComplexRenderer(ComplexOscState& state, OscGenerators& generators, const OscInputs& in,
                    const ComplexInputs& complex, OscBlock& out)
        : state_(state), generators_(generators), in_(in), complex_(complex), out_(out) {}

    // `chooseRate` reads the increment that `limitModulator` has limited, and `scaleModulation`
    // needs the rate, the effective shape and the bandwidth weight, so none of these can move up.
    // `finishBlock` stays last because the steps before it read the switch as it stands for this
    // block.
    void render() {
        out_.begin(in_.frequency, in_.timing.sampleRate);
        out_.shapeMode = effectiveShape();
        carrierIncrement_ = applyPhaseNoise(generators_, in_, -kBandLimit, out_);
        limitModulator();
        if (in_.timing.startsNote()) chooseRate();
        const int restartSample = takeRandomStart();
        scaleModulation();

        if (out_.shapeMode == ShapeMode::Carrier)
            renderCarrierShape();
        else if (state_.oversampled)
            renderFourTimes(restartSample >= 0);
        else
            renderSingleRate(restartSample);

        if (switchesCarrier()) dipThroughSilence();
        state_.shapeSwitch.finishBlock();
    }

private:
    // The Carrier shape shares no phase with the others, so it cannot be crossfaded with them.
    bool switchesCarrier() const {
        const auto& shapes = state_.shapeSwitch;
        return shapes.running() && (shapes.from() == ShapeMode::Carrier || shapes.to() == ShapeMode::Carrier);
    }

    ShapeMode effectiveShape() const {
        const auto& shapes = state_.shapeSwitch;
        // One shape serves the whole block, picked from the progress at its first sample. If the
        // halfway point falls inside a block, the old shape plays that block to its end and the
        // new one starts with the next, near the bottom of the dip.
        return switchesCarrier() && shapes.progress(0) < 0.5f ? shapes.from() : shapes.to();
    }

    void dipThroughSilence() {
        // The gain is 1 at progress 0, about 0.71 at 0.25, 0 at 0.5 and 1 again at the end.
        const Block64 gain = mapBlock([](Float4 at) { return absOf(cosPi(at)); }, state_.shapeSwitch.progress());
        out_.output *= gain;
        out_.fundamentalGain *= gain;
        out_.plainSine = false;
    }

    // The modulator fades out between a third and 0.4 of the sample rate, and goes no higher.
    void limitModulator() {
        constexpr float kFadeFrom = 1.0f / 3.0f, kTop = 0.4f;
        // A wanted increment of 0.3667 gets a weight of about 0.5 and one of 0.4 gets 0, so the
        // clamp acts only where the modulator is already silent. Negative increments keep their
        // direction.
        const Block64 wanted = out_.increment * in_.ratio;
        modulatorIncrement_ = mapBlock([](Float4 increment) { return clampTo(increment, -kTop, kTop); }, wanted);
        bandwidthWeight_ = mapBlock(
            [](Float4 increment) {
                return 1.0f - clampTo((absOf(increment) - kFadeFrom) * (1.0f / (kTop - kFadeFrom)), 0.0f, 1.0f);
            },
            wanted);
    }

    // The choice holds for the note. Two thresholds keep neighbouring notes on the same path.
    void chooseRate() {
        // With a small bandwidth, a 960 Hz note stays oversampled if the previous note was, and
        // stays at the single rate if not. Low notes can qualify through the modulator: increments
        // of 0.13 and 0.01 give 0.53, above 0.5.
        const float thresholdHz = state_.oversampled ? 940.0f : 1000.0f;
        const float bandwidth = 4.0f * std::abs(modulatorIncrement_[kMidBlock]) + out_.increment[kMidBlock];
        state_.oversampled = in_.frequency[kMidBlock] > thresholdHz || bandwidth > 0.5f;
        state_.fourTimes.started = false;
    }

    // A note from silence starts at a random phase, once the declick ramp hides the jump. Gives that sample, or -1.
    int takeRandomStart() {
        const BlockTiming& timing = in_.timing;
        // The request can outlive its block: it waits for a restart that is not earlier than the
        // note. A note at sample 40 with a restart at 10 gives -1 and keeps waiting; a restart at
        // 5 in a later block without a note start is taken.
        if (timing.noteStart >= 0) state_.startPhasePending = timing.startFromSilence && !timing.isTail();
        if (!state_.startPhasePending || timing.restartSample < std::max(timing.noteStart, 0)) return -1;
        state_.startPhasePending = false;
        return timing.restartSample;
    }

    void scaleModulation() {
        Block64 index = in_.fmIndex;
        const bool overflows = complex_.fmOverflow && !complex_.kit;
        if (overflows) index += *complex_.fmOverflow;
        if (overflows || complex_.fmModulated) clampBlock(index, 0.0f, complex_.kit ? kNarrowIndex : 1.0f);

        // At first this is the depth for an index of 1, which `limitWideIndex` needs to solve for
        // the index. Only afterwards is the index multiplied in.
        depth_ = in_.fmDepth * bandwidthWeight_;
        if (!complex_.kit && peakOf(index) > kNarrowIndex) index = limitWideIndex(index);
        depth_ *= index;

        if (complex_.feedbackActive) {
            feedback_ = in_.feedback;
            clampBlock(feedback_, -1.0f, 1.0f);
        }
    }

    // Keeps the modulated carrier's highest frequency in the band, but never cuts into the parameter's own range.
    Block64 limitWideIndex(const Block64& index) const {
        const float band = state_.oversampled && out_.shapeMode != ShapeMode::Carrier ? 0.65f : kBandLimit;
        return mapBlock(
            [band](Float4 wanted, Float4 carrier, Float4 modulator, Float4 depth) {
                // Takes the highest frequency as carrier + modulator x (2 pi x depth x index + 1)
                // and solves for the index. A band of 0.65, carrier 0.05, modulator 0.1 and depth
                // 1 give (6 - 1) / 6.283, about 0.8.
                const Float4 tiny(1e-9f);
                const Float4 limit = ((band - absOf(carrier)) / absOf(modulator) - 1.0f) / (kTwoPi * depth);
                const Float4 limited = minOf(wanted, maxOf(limit, Float4(kNarrowIndex)));
                // With no modulator movement or no depth the division above is meaningless, so
                // those lanes keep the wanted index.
                return xsimd::select(minOf(absOf(modulator), depth) >= tiny, limited, wanted);
            },
            index, out_.increment, modulatorIncrement_, depth_);
    }

    // The folder would alias under a fast modulator or a high carrier, so the signal for it fades with both.
    void publishModulator(const Block64& modulator) {
        const float corner = 2000.0f / in_.timing.sampleRate;
        out_.modulatorSignal = mapBlock(
            [corner](Float4 signal, Float4 increment, Float4 carrier, Float4 weight) {
                // A modulator at 2 kHz passes in full and one at 4 kHz at half gain. The carrier's
                // share falls from 1 at 0.08 cycles per sample to 0 at 0.1.
                return signal * minOf(corner / maxOf(absOf(increment), Float4(1e-6f)), Float4(1.0f)) *
                       clampTo((0.1f - absOf(carrier)) * (1.0f / 0.02f), 0.0f, 1.0f) * weight;
            },
            modulator, modulatorIncrement_, out_.increment, bandwidthWeight_);
    }

    Waveform chooseWaveform() const {
        Waveform wave;
        wave.from = wave.to = out_.shapeMode;
        if (state_.shapeSwitch.running() && !switchesCarrier()) {
            wave.from = state_.shapeSwitch.from();
            wave.crossfade = mapBlock(fastRaisedCosine<Float4>, state_.shapeSwitch.progress());
        }
        if (!wave.isSine()) {
            wave.shape = in_.shape;
            clampBlock(wave.shape, 0.0f, 1.0f);
            // The peak swing of the carrier's frequency: a depth of 0.5 cycles at a modulator
            // increment of 0.01 gives about 0.031 cycles per sample. `depth_` must already include
            // the index here.
            const float swing = depth_[kMidBlock] * kTwoPi * std::abs(modulatorIncrement_[kMidBlock]);
            wave.mip = chooseWarpMip(swing + out_.increment[kMidBlock], feedback_[kMidBlock], complex_.fold);
        }
        return wave;
    }

    // Turns `Factor` phases per sample into the waveform. Feedback is added to the phases in place.
    template <int Factor>
    void playWaveform(const Waveform& wave, float* phases, float* samples) {
        // With feedback each phase depends on the two outputs before it, so those loops run one
        // sample at a time and hand their history to the next block. At a factor of 4, four phases
        // share one feedback amount.
        constexpr int kCount = Factor * kBlockSize;
        const auto playWithFeedback = [&](auto valueAt) {
            FeedbackHistory history = state_.feedbackHistory;
            for (int i = 0; i < kCount; ++i) {
                phases[i] += feedbackPhase(history, feedback_[i / Factor]);
                samples[i] = valueAt(phases[i], i / Factor);
                history = {samples[i], history.last};
            }
            state_.feedbackHistory = history;
        };

        if (complex_.feedbackActive && wave.isSine())
            playWithFeedback([](float phase, int) { return fastSine(phase); });
        else if (complex_.feedbackActive)
            playWithFeedback([&](float phase, int sample) { return wave.at(phase, sample); });
        else if (wave.isSine())
            for (int i = 0; i < kCount; i += kLanes) store(samples + i, fastSine(load(phases + i)));
        else
            for (int i = 0; i < kCount; ++i) samples[i] = wave.at(phases[i], i / Factor);
    }

    Block64 runModulator(Block64& phase) {
        phaseAccumBlock<1>(state_.phases.modulator, modulatorIncrement_, phase.data());
        const Block64 modulator = sineFromPhaseBlock(phase);
        if (complex_.modulatorRouted) publishModulator(modulator);
        return modulator;
    }

    void renderSingleRate(int restartSample) {
        const Waveform wave = chooseWaveform();
        Block64 modulatorPhase;
        const Block64 modulator = runModulator(modulatorPhase);
        phaseAccumBlock<1>(state_.phases.carrier, carrierIncrement_, out_.phase.data());
        if (restartSample >= 0) {
            const float shift = randomStartPhase(modulatorPhase, restartSample) - out_.phase[restartSample];
            // Adds the shift to the old phases itself, so it has to precede `shiftCarrier`. After
            // a restart at sample 0 it reads `phase[0]`, which would otherwise contain the shift
            // twice.
            writeReprime(wave, modulator, restartSample, shift);
            shiftCarrier(restartSample, shift);
        }

        for (int i = 0; i < kBlockSize; ++i) out_.totalPhase[i] = out_.phase[i] + depth_[i] * modulator[i];
        playWaveform<1>(wave, out_.totalPhase.data(), out_.output.data());
        out_.singleRate = true;
        out_.plainSine = wave.isSine();
    }

    // Where the carrier would stand had it started at random when the modulator last passed its own start.
    float randomStartPhase(const Block64& modulatorPhase, int sample) {
        // The modulator's distance from its start at 0.75, times carrier over modulator, is how
        // far the carrier ran meanwhile. A modulator phase of 0.25, increments of 0.02 and 0.04
        // and a start of 0.3 give 0.5 x 0.5 + 0.3 = 0.55.
        const float start = toCycles(generators_.startPhase(in_.timing).next());
        const float carrier = out_.increment[sample], modulator = modulatorIncrement_[sample];
        if (std::abs(carrier) <= 1e-9f || std::abs(modulator) <= 1e-9f) return start;
        return fractionOf(fractionOf(modulatorPhase[sample] - 0.75f) * carrier / modulator + start);
    }

    void shiftCarrier(int fromSample, float shift) {
        for (int i = fromSample; i < kBlockSize; ++i) out_.phase[i] = fractionOf(out_.phase[i] + shift);
        // The next block continues from the shifted phase. `fractionOf` can round a tiny negative
        // value up to exactly 1, and 2^32 does not fit the accumulator, hence the saturating cast.
        state_.phases.carrier = saturateCast<std::uint32_t>(out_.phase.last() * 0x1p32f);
    }

    // Continues the modulator to before the block, as the pure sine through its first two samples.
    float modulatorBefore(const Block64& modulator, int sample) const {
        const float step = 2.0f * modulatorIncrement_[0];
        if (std::abs(sinPi(step)) <= 1e-4f) return modulator[0];
        // The second sample is sin(a) cos(pi step) + cos(a) sin(pi step), solved here for cos(a).
        // First values of 0 and 1 at an increment of 0.25 give a cosine of 1 and an angle of 0, so
        // sample -1 becomes -1.
        const float cosine = (modulator[1] - cosPi(step) * modulator[0]) / sinPi(step);
        return sinPi(static_cast<float>(sample) * step + std::atan2(modulator[0], cosine) / kPi);
    }

    void writeReprime(const Waveform& wave, const Block64& modulator, int restartSample, float shift) {
        out_.restartSample = restartSample;
        for (int k = 0; k < kReprimeLength; ++k) {
            // For a restart at sample 2, the entry for sample -3 takes phase and depth from sample
            // 0 and steps the carrier back by three increments. Feedback is left out of this
            // history.
            const int sample = restartSample - kReprimeLength + k;
            const int inBlock = std::max(sample, 0);
            const float lead = static_cast<float>(sample - inBlock) * carrierIncrement_[0];
            const float carrier = out_.phase[inBlock] + shift + lead;
            const float total =
                carrier + depth_[inBlock] * (sample >= 0 ? modulator[sample] : modulatorBefore(modulator, sample));
            out_.carrierPhaseHistory[k] = carrier;
            out_.totalPhaseHistory[k] = total;
            out_.reprimeSamples[k] = wave.of(wave.to, total, inBlock);
        }
    }

    void renderFourTimes(bool randomStart) {
        FourTimesState& path = state_.fourTimes;
        if (!path.started) {
            path.phases = {};
            // This path does not wait for the restart sample: a request that is still pending is
            // used up in the first block. Otherwise the carrier starts at 0.
            if (randomStart || state_.startPhasePending)
                path.phases.carrier = generators_.startPhase(in_.timing).next();
            state_.startPhasePending = false;
            path.started = true;
        }

        OversampledBlock<4> phases, modulatorPhases, samples;
        phaseAccumBlock<4>(path.phases.carrier, carrierIncrement_, phases.data());
        phaseAccumBlock<4>(path.phases.modulator, modulatorIncrement_, modulatorPhases.data());
        // Has to read the phases before the loop below adds the modulation to them in place.
        out_.phase = alignWithDecimator(phases, out_.increment);
        if (complex_.modulatorRouted)
            publishModulator(sineFromPhaseBlock(alignWithDecimator(modulatorPhases, modulatorIncrement_)));

        for (int i = 0; i < kBlockSize; ++i)
            store(&phases[4 * i], load(&phases[4 * i]) + depth_[i] * fastSine(load(&modulatorPhases[4 * i])));
        playWaveform<4>(chooseWaveform(), phases.data(), samples.data());

        OversampledBlock<2> doubleRate;
        path.toDoubleRate.process(samples.data(), doubleRate);
        path.toSingleRate.process(doubleRate.data(), out_.output.samples);
    }

    static Block64 alignWithDecimator(const OversampledBlock<4>& phases, const Block64& increment) {
        constexpr float kDelaySamples = 5.0f;
        Block64 aligned;
        // Entry 4i + 3 is the last of a sample's four phases. Moving it back by the delay lines it
        // up with the decimated output: 0.05 cycles at an increment of 0.01.
        for (int i = 0; i < kBlockSize; ++i) aligned[i] = phases[4 * i + 3] - kDelaySamples * increment[i];
        return aligned;
    }

    // Modulation turns every partial by the same angle, so they keep their spacing.
    void renderCarrierShape() {
        Block64 unused;
        Block64 offset = runModulator(unused) * depth_;
        phaseAccumBlock<1>(state_.phases.carrier, out_.increment, unused.data());  // for a return to another shape

        const float increment = out_.increment[kMidBlock];
        const auto shape = complex_.shapeModulated ? std::optional(clamp01(in_.shape[kMidBlock])) : std::nullopt;
        const CarrierSum sum = sumCarrierPartials(state_.carrierPhasors, complex_.carrierPartials, increment, shape);
        // Turns real + i x imaginary by `by` cycles and returns the imaginary part, since the two
        // `fastSine` calls approximate sin(2 pi by) and cos(2 pi by). A turn of 0 returns
        // `imaginary`, a turn of 0.25 returns `real`.
        const auto turn = []<typename T>(T by, T real, T imaginary) {
            return fastSine(by + 0.25f) * real + fastSine(by + 0.5f) * imaginary;
        };

        if (complex_.feedbackActive) {
            FeedbackHistory& history = state_.feedbackHistory;
            for (int i = 0; i < kBlockSize; ++i) {
                offset[i] += feedbackPhase(history, feedback_[i]);
                out_.output[i] = turn(offset[i], sum.real[i], sum.imaginary[i]);
                history = {out_.output[i], history.last};
            }
        } else {
            out_.output = mapBlock(turn, offset, sum.real, sum.imaginary);
        }

        out_.phase.clear();
        if (!sum.audible) out_.fundamentalGain.clear();
        if (sum.fundamentalPhase)
            followFundamental(*sum.fundamentalPhase, complex_.carrierPartials.ratio[0] * increment, offset);
    }

    // `fastSine` is not a pure sine, so the angle that an offset turns the partials by is not quite the offset.
    void followFundamental(float startPhase, float increment, const Block64& offset) {
        for (int i = 0; i < kBlockSize; i += kLanes) {
            const Float4 by = load(&offset[i]);
            // The sine and cosine that `turn` really used give the true angle. The 0.25 added
            // below converts to the phase of `fastSine`, which crosses zero upwards at 0.25.
            const Float4 turned = xsimd::atan2(fastSine(by + 0.25f), fastSine(by + 0.5f)) * (1.0f / kTwoPi);
            store(&out_.phase[i], wrapCycles(startPhase + laneIndexes(i + 1) * increment + turned) + 0.25f);
        }
    }

    static float fractionOf(float value) { return value - std::floor(value); }

    ComplexOscState& state_;
    OscGenerators& generators_;
    const OscInputs& in_;
    const ComplexInputs& complex_;
    OscBlock& out_;

    Block64 carrierIncrement_;  // with phase noise
    Block64 modulatorIncrement_;
    Block64 bandwidthWeight_;
    Block64 depth_;  // cycles by which the modulator moves the carrier
    Block64 feedback_;
};

}  // namespace

void renderComplexOsc(ComplexOscState& state, OscGenerators& generators, const OscInputs& in,
                      const ComplexInputs& complex, OscBlock& out) {
    ComplexRenderer(state, generators, in, complex, out).render();
}

}  // namespace virela

#include "osc/Wavefolder.h"

#include <algorithm>
#include <span>

#include "dsp/BlockMath.h"
#include "dsp/History.h"
#include "osc/FastSine.h"
#include "osc/FoldCurve.h"

namespace virela {
namespace {

constexpr float kAdaaFromHz = 538.58f;
constexpr float kAdaaPerHz = 0.020512821f;  // full a semitone and a half higher

struct FoldControls {
    Block64 amount, bias, character, adaaMix, wetness;
};

bool modulatesFold(const FoldInputs& in) { return in.modulator && peakOf(in.modulator->fold) > 0.0f; }

bool foldsAtAll(const FoldInputs& in) {
    return std::ranges::any_of(in.fold, [](float fold) { return fold > kUnfolded; }) || modulatesFold(in);
}

// The fold makes room for the modulator's swing within 0.25..8, and a swing too deep for that is scaled to fit.
void applyFoldModulator(FoldControls& controls, const FoldInputs& in, const Block64& signal) {
    constexpr float kLowest = 0.25f, kHighest = 8.0f, kWidestSwing = (kHighest - kLowest) / 2.0f;
    for (int i = 0; i < kBlockSize; i += kLanes) {
        const Float4 depth = load(&in.modulator->fold[i]);
        const Float4 swing = clampTo(7.0f * depth, -kWidestSwing, kWidestSwing);
        const Float4 fold = clampTo(load(&in.fold[i]), 1.0f, kHighest);
        const Float4 centre = minOf(maxOf(fold, absOf(swing) + kLowest), kHighest - absOf(swing));
        store(&controls.amount[i], scaleFoldAmount(centre + swing * load(&signal[i]), in.foldScale));

        // The wet share must not follow the swing, so it fades in with the depth instead.
        const Float4 wetness = blend(foldWetness(fold), Float4(1.0f), minOf(20.0f * absOf(depth), Float4(1.0f)));
        store(&controls.wetness[i], xsimd::select(depth != Float4(0.0f), wetness, load(&controls.wetness[i])));
    }
}

FoldControls prepareControls(const FoldInputs& in, const Block64& modulatorSignal) {
    FoldControls controls{
        .amount =
            mapBlock([&](Float4 fold) { return scaleFoldAmount(clampTo(fold, 1.0f, 8.0f), in.foldScale); }, in.fold),
        .bias = in.bias,
        .character = in.character,
        .adaaMix =
            mapBlock([](Float4 hz) { return clampTo((hz - kAdaaFromHz) * kAdaaPerHz, 0.0f, 1.0f); }, in.frequency),
        .wetness = mapBlock(foldWetness<Float4>, controls.amount)};

    if (in.modulator) {
        if (modulatesFold(in) && peakOf(modulatorSignal) > 0.0f) applyFoldModulator(controls, in, modulatorSignal);
        addScaled(controls.bias, in.modulator->bias * modulatorSignal, 2.0f);
        controls.character += in.modulator->character * modulatorSignal;
    }

    // The bias moves the fold by the same angle at every amount.
    controls.bias =
        mapBlock([](Float4 bias, Float4 amount) { return clampTo(bias, -1.0f, 1.0f) / maxOf(amount, Float4(1.0f)); },
                 controls.bias, controls.amount);
    clampBlock(controls.character, 0.0f, 1.0f);
    if (peakOf(controls.character) <= kNoCharacter) controls.character.clear();
    return controls;
}

// The four steps of one sample, whose controls are those at `i`. The step before them lies at `steps[-1]`.
inline Float4 foldSteps(const float* steps, const FoldControls& controls, int i) {
    const float amount = controls.amount[i], adaaMix = controls.adaaMix[i];
    const Float4 x = load(steps) + controls.bias[i];
    return foldCharacter(x, amount, controls.character[i], [&] {
        if (adaaMix <= 0.0f) return sineFold(x, amount);
        const Float4 mean = sineAdaa(x, load(steps - 1) + controls.bias[i], amount);
        return adaaMix >= 1.0f ? mean : blend<Float4>(sineFold(x, amount), mean, adaaMix);
    });
}

// Folds a run of samples. The controls are read from `firstControl` on, and a stride of 0 holds them.
void foldStage4x(WavefolderState& state, const FoldControls& controls, int firstControl, int stride,
                 std::span<const float> in, float* out) {
    const std::size_t count = in.size();
    OversampledBlock<2> doubleRate;
    std::array<float, 1 + 4 * kBlockSize> steps;
    steps[0] = state.lastQuadSample;
    state.toDoubleRate.process(in, doubleRate.data());
    state.toQuadRate.process(std::span(doubleRate).first(2 * count), &steps[1]);
    state.lastQuadSample = steps[4 * count];

    OversampledBlock<4> folded;
    int control = firstControl;
    for (std::size_t i = 0; i < count; ++i, control += stride)
        store(&folded[4 * i], foldSteps(&steps[1 + 4 * i], controls, control));

    state.fromQuadRate.process(folded.data(), std::span(doubleRate).first(2 * count));
    state.fromDoubleRate.process(doubleRate.data(), {out, count});
}

// Takes a block through the dry delay and, given controls, through the fold. At a restart the oscillator's re-prime
// samples go in first, so that the filters hold the past of its new phase.
void runFolder(WavefolderState& state, const FoldControls* controls, const OscBlock& osc, int restartSample,
               const Block64& in, Block64& dry, Block64& wet) {
    const auto run = [&](std::span<const float> samples, int firstControl, int stride, float* dryOut, float* wetOut) {
        delayThrough(state.dry, samples, dryOut);
        if (controls)
            foldStage4x(state, *controls, firstControl, stride, samples, wetOut);
        else
            state.toDoubleRate.skip(samples);
    };

    const std::span<const float> samples = in.samples;
    const int resume = std::max(restartSample, 0);
    if (restartSample >= 0) {
        ReprimeSamples discarded;
        run(samples.first(resume), 0, 1, dry.data(), wet.data());
        run(osc.reprimeSamples, resume, 0, discarded.data(), discarded.data());
    }
    run(samples.subspan(resume), resume, 1, &dry[resume], &wet[resume]);
}

}  // namespace

void renderWavefolder(WavefolderState& state, const FoldInputs& in, const OscBlock& osc, FoldPlace place,
                      Block64& signal) {
    const bool followsOscillator = place == FoldPlace::BeforeFilters;
    const int restartSample = followsOscillator ? osc.restartSample : -1;
    Block64 dry, wet;
    if (!foldsAtAll(in)) {
        runFolder(state, nullptr, osc, restartSample, signal, dry, wet);
        signal = dry;
        return;
    }

    const FoldControls controls = prepareControls(in, osc.modulatorSignal);
    runFolder(state, &controls, osc, restartSample, signal, dry, wet);
    wet *= kFoldedLevel;
    if (followsOscillator) {
        // Folding hollows out the fundamental, so some is added back, in quadrature so that it cannot cancel.
        wet += mapBlock(
            [](Float4 phase, Float4 increment, Float4 gain) {
                return fastSine(phase - float{kFoldLatency} * increment + 0.25f) * gain * kFundamentalLevel;
            },
            osc.phase, osc.increment, osc.fundamentalGain);
    }
    signal = mapBlock(blend<Float4>, dry, wet, controls.wetness);
}

void feedWavefolder(WavefolderState& state, const OscBlock& osc) {
    Block64 unused;
    runFolder(state, nullptr, osc, osc.restartSample, osc.output, unused, unused);
}

}  // namespace virela

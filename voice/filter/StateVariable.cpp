#include "voice/filter/StateVariable.h"

#include <cmath>

#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// How much of the band state and of the input each output takes.
struct SvfCoefficients {
    Block64 a1, a2, a3;

    explicit SvfCoefficients(const SvfControls& controls)
        : a1(mapBlock([](Float4 g, Float4 k) { return 1.0f / ((g + k) * g + 1.0f); }, controls.gain, controls.damping)),
          a2(a1 * controls.gain),
          a3(a2 * controls.gain) {}
};

struct SvfTaps {
    float band, low;
};

inline SvfTaps svfTick(float x, const SvfCoefficients& c, int i, SvfIntegrators& state) {
    const float error = x - state.low;
    const SvfTaps taps{c.a1[i] * state.band + c.a2[i] * error, (c.a2[i] * state.band + state.low) + c.a3[i] * error};
    state = {2.0f * taps.band - state.band, 2.0f * taps.low - state.low};
    return taps;
}

// The saturating form is the costliest loop of a voice, so it keeps the band and the low side in the first two lanes
// of one vector and takes both through their tanh curve at once.
Float4 bandAndLow(float band, float low) { return Float4{band, low, 0.0f, 0.0f}; }

// The curves bend what drives each integrator, as the stages of an analogue filter do, and leave what the integrators
// hold alone: a curve on a held value would drain it a little at every step, most of all at low cutoffs. Small signals
// pass as through the plain form, and the loop keeps the level of what the filter passes.
constexpr float kCurveGain = 0.2f, kCurveGainPerDrive = 0.2f;

// The low side also takes a share of the change in an even function of the band state, which adds even harmonics.
// Being a change, it adds up to nothing over a cycle and is gone once the band state is back at rest.
constexpr float kEvenShare = 1.2f;  // per unit of drive
template <FloatOrVector T>
T evenOf(T band) {
    const T square = band * band;
    return (0.5f * square) / (1.0f + 0.25f * square);
}

// What holds for the four steps of one sample.
class SaturatingStep {
public:
    SaturatingStep(const SvfCoefficients& c, const SvfControls& controls, int i, float drive)
        : fromBand_(bandAndLow(c.a1[i], c.a2[i])),
          fromError_(bandAndLow(c.a2[i], c.a3[i])),
          fromBandTap_(bandAndLow(-controls.damping[i], 1.0f)),
          curveGain_(kCurveGain + kCurveGainPerDrive * drive),
          step_(bandAndLow(2.0f, 2.0f) * (controls.gain[i] / curveGain_)),
          evenShare_(bandAndLow(0.0f, kEvenShare * drive)) {}

    // Gives the band and low outputs, as the plain form would from the same state. The plain form's integrators would
    // take the high-pass and band outputs in; here those pass through the curves first.
    Float4 svfTick4x(float x, Float4& state) const {
        const Float4 carried = fromBand_ * spreadLane<0>(state) + bandAndLow(0.0f, 1.0f) * state;
        const Float4 taps = carried + fromError_ * (x - spreadLane<1>(state));
        const Float4 band = spreadLane<0>(taps);
        const Float4 drives = bandAndLow(x, 0.0f) - bandAndLow(1.0f, 0.0f) * spreadLane<1>(taps) + fromBandTap_ * band;
        const Float4 next = state + step_ * fastTanh(curveGain_ * drives);
        const Float4 even = evenOf(xsimd::zip_lo(state, next));
        state = next + evenShare_ * (even - shiftLanesUp<1>(even));
        return taps;
    }

private:
    Float4 fromBand_, fromError_, fromBandTap_, curveGain_, step_, evenShare_;
};

// What comes in passes a lopsided tanh curve too, which colours a note that lies well inside the pass band. The curve
// keeps the slope of small signals and takes a little off the peaks of a loud note.
constexpr float kInputCurvePerDrive = 0.9f, kInputLean = 0.25f;

void bendInput(const Block64& drive, SampleRun run, float* steps) {
    constexpr float kStraight = 1e-3f;  // a curve below this is left out
    float lastDrive = -1.0f, curve = 0.0f, atRest = 0.0f, slope = 0.0f;
    for (int i = run.begin; i < run.end; ++i) {
        if (drive[i] != lastDrive) {
            lastDrive = drive[i];
            curve = kInputCurvePerDrive * lastDrive;
            atRest = std::tanh(curve * kInputLean);
            slope = curve < kStraight ? 1.0f : 1.0f / (curve * (1.0f - atRest * atRest));
        }
        if (curve < kStraight) continue;
        float* four = &steps[4 * i];
        store(four, (fastTanh(curve * (load(four) + kInputLean)) - atRest) * slope);
    }
}

template <FloatOrVector T>
inline T modeOutput(FilterMode mode, T x, T band, T low, T damping) {
    switch (mode) {
        case FilterMode::HighPass: return x - damping * band - low;
        case FilterMode::BandPass: return band;
        case FilterMode::Notch: return x - damping * band;
        case FilterMode::LowPass: break;
    }
    return low;
}

template <FloatOrVector T>
inline T blendedOutput(const ModeBlend& modes, T amount, T x, T band, T low, T damping) {
    const T to = modeOutput(modes.to, x, band, low, damping);
    return modes.morphing() ? blend(modeOutput(modes.from, x, band, low, damping), to, amount) : to;
}

}  // namespace

void renderSvf(SvfIntegrators& state, const SvfControls& controls, SampleRun run, const Block64& in, Block64& out) {
    const SvfCoefficients coefficients(controls);
    std::array<float, kBlockSize> band, low;
    SvfIntegrators integrators = state;
    for (int i = run.begin; i < run.end; ++i) {
        const SvfTaps taps = svfTick(in[i], coefficients, i, integrators);
        band[i] = taps.band;
        low[i] = taps.low;
    }
    state = integrators;

    forEachVector(run.size(), [&]<typename T>(int offset) {
        const int i = run.begin + offset;
        store(&out[i], blendedOutput(controls.modes, load<T>(&controls.modes.amount[i]), load<T>(&in[i]),
                                     load<T>(&band[i]), load<T>(&low[i]), load<T>(&controls.damping[i])));
    });
}

void renderSvf4x(SvfState& state, const SvfControls& controls, const Block64& drive, SampleRun run, const Block64& in,
                 Block64& out) {
    OversampledBlock<2> doubleRateRoom;
    OversampledBlock<4> steps;
    const auto doubleRate = std::span(doubleRateRoom).first(2 * run.size());
    state.toDoubleRate.process(run.of(in), doubleRate.data());
    state.toQuadRate.process(doubleRate, &steps[4 * run.begin]);

    bendInput(drive, run, steps.data());
    const SvfCoefficients coefficients(controls);
    Float4 integrators = bandAndLow(state.integrators.band, state.integrators.low);
    for (int i = run.begin; i < run.end; ++i) {
        const SaturatingStep filter(coefficients, controls, i, drive[i]);
        float* four = &steps[4 * i];
        std::array<float, 4> band, low;
        for (int step = 0; step < 4; ++step) {
            const Float4 taps = filter.svfTick4x(four[step], integrators);
            band[step] = firstLane(taps);
            low[step] = firstLane(spreadLane<1>(taps));
        }
        store(four, blendedOutput<Float4>(controls.modes, controls.modes.amount[i], load(four), load(band.data()),
                                          load(low.data()), controls.damping[i]));
    }
    state.integrators = {firstLane(integrators), firstLane(spreadLane<1>(integrators))};

    state.fromQuadRate.process(&steps[4 * run.begin], doubleRate);
    state.fromDoubleRate.process(doubleRate.data(), run.of(out));
}

}  // namespace virela

#include "voice/filter/StateVariable.h"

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

// What holds for the four steps of one sample.
class SaturatingStep {
public:
    SaturatingStep(const SvfCoefficients& c, int i, float drive)
        : fromBand_(bandAndLow(c.a1[i], c.a2[i])),
          fromError_(bandAndLow(c.a2[i], c.a3[i])),
          inputGain_(3.5f * drive + 0.5f),
          stateGain_(2.3f * drive + 0.7f),
          limitedShare_(bandAndLow(1.0f, 0.0f) * stateGain_ / inputGain_),
          inverseStateGain_(1.0f / stateGain_),
          bias_(0.12f * drive * inverseStateGain_) {}

    // Gives the two outputs. The plain form's new state would be twice the output less the old state; on the band
    // side, one of those two outputs is softly limited first.
    Float4 svfTick4x(float x, Float4& state) const {
        const Float4 carried = fromBand_ * spreadLane<0>(state) + bandAndLow(0.0f, 1.0f) * state;
        const Float4 taps = carried + fromError_ * (x - spreadLane<1>(state));
        const Float4 unlimited = (bandAndLow(1.0f, 2.0f) * taps - state) * stateGain_;
        const Float4 t = fastTanh(unlimited + limitedShare_ * fastTanh(inputGain_ * taps));
        state = (t * inverseStateGain_ + bias_) - (t * bias_) * t;
        return taps;
    }

private:
    Float4 fromBand_, fromError_, inputGain_, stateGain_, limitedShare_, inverseStateGain_, bias_;
};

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

    const SvfCoefficients coefficients(controls);
    Float4 integrators = bandAndLow(state.integrators.band, state.integrators.low);
    for (int i = run.begin; i < run.end; ++i) {
        const SaturatingStep filter(coefficients, i, drive[i]);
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

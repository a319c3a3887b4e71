#include "voice/filter/Ladder.h"

#include <algorithm>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"
#include "voice/filter/SampleRun.h"

namespace virela {
namespace {

constexpr float kFullFeedback = 4.6f;
constexpr float kFeedbackBias = 0.05f;
constexpr float kStateLimit = 6.0f;
constexpr float kBoostFromResonance = 0.7f;

// The share of its input that each pole passes on at once, for a cutoff in cycles per step of 1 / `factor` samples.
Block64 poleGains(const Block64& cutoff, float tuning, float factor) {
    return mapBlock(
        [=](Float4 wanted) {
            const Float4 g = tanPi(clampTo(wanted * tuning, kLowestCutoff, kHighestCutoff) * (1.0f / factor));
            return g / (1.0f + g);
        },
        cutoff);
}

// The four poles, one in each lane.
class LadderCore {
public:
    struct Taps {
        float input;     // what enters the first pole
        Float4 outputs;  // what leaves each
    };

    explicit LadderCore(const LadderPoles& poles) : stage_(load(poles.stage.data())), lastOutput_(poles.lastOutput) {}

    LadderPoles poles() const {
        LadderPoles poles{.lastOutput = lastOutput_};
        store(poles.stage.data(), stage_);
        return poles;
    }

    float lastOutput() const { return lastOutput_; }

    void tune(float gain, float feedback) {
        gain_ = gain;
        const float square = gain * gain;
        gainPowers_ = Float4{gain, square, square * gain, square * square};
        feedback_ = feedback;
    }

    // Each output is a share of the input plus what the poles up to it have stored. The loop has no delay, so the
    // last output is estimated first, by one Newton step from its previous value.
    [[gnu::always_inline]] Taps step(float x) {
        Float4 stored = stage_ - gain_ * stage_;
        stored += gain_ * shiftLanesUp<1>(stored);
        stored += (gain_ * gain_) * shiftLanesUp<2>(stored);

        const float gain4 = lastOf(gainPowers_), loopGain = gain4 * feedback_;
        const float t = fastTanh(lastOutput_);
        const float miss = (lastOutput_ - lastOf(stored) - gain4 * x) + loopGain * feedbackCurve(t);
        const float slope = (1.0f - 2.0f * kFeedbackBias * t) * (loopGain - loopGain * t * t) + 1.0f;
        const float input = x - feedback_ * feedbackCurve(fastTanh(lastOutput_ - miss / slope));

        const Float4 outputs = gainPowers_ * input + stored;
        stage_ = clampTo(outputs + outputs - stage_, -kStateLimit, kStateLimit);
        lastOutput_ = lastOf(outputs);
        return {input, outputs};
    }

private:
    static float lastOf(Float4 lanes) { return firstLane(spreadLane<3>(lanes)); }
    static float feedbackCurve(float tanh) { return (tanh + kFeedbackBias) - (kFeedbackBias * tanh) * tanh; }

    Float4 stage_;
    float lastOutput_;
    Float4 gain_ = 0.0f, gainPowers_ = 0.0f;
    float feedback_ = 0.0f;
};

// Makes up for the level that feedback costs, and gives way again as the filter nears self-oscillation.
Float4 lowPassGain(Float4 feedback) {
    return blend(1.0f + feedback, Float4(0.86f), clampTo((feedback - 3.2199998f) / 1.1500001f, 0.0f, 1.0f));
}

inline float selectOutput(FilterMode mode, const LadderCore::Taps& taps, float lowPassGain) {
    std::array<float, kLanes> y;
    store(y.data(), taps.outputs);
    switch (mode) {
        case FilterMode::HighPass: return taps.input - 4.0f * y[0] + 6.0f * y[1] - 4.0f * y[2] + y[3];
        case FilterMode::BandPass: return 4.0f * (y[1] - 2.0f * y[2] + y[3]);
        case FilterMode::Notch: return taps.input - 2.0f * y[0] + 2.0f * y[1];
        case FilterMode::LowPass: break;
    }
    return y[3] * lowPassGain;
}

// The mean of tanh between a and b, which aliases less than its value. The difference of its antiderivative,
// ln cosh, loses its digits over a short span, so there the series about the middle takes over.
Float4 meanTanh(Float4 a, Float4 b) {
    constexpr float kShortSpan = 0.25f;
    const Float4 span = a - b;
    const Float4 middle = fastTanh(0.5f * (a + b));
    const Float4 series = middle * (1.0f - span * span * (1.0f - middle * middle) * (1.0f / 12.0f));
    const auto isShort = absOf(span) < Float4(kShortSpan);
    if (xsimd::all(isShort)) return series;

    const auto tail = [](Float4 z) { return 1.0f + fastExp(-2.0f * absOf(z)); };
    const Float4 rise = absOf(a) - absOf(b) + fastLog2(tail(a) / tail(b)) * 0.693147181f;
    return xsimd::select(isShort, series, rise / span);
}

// `steps` holds the step before the block, then the block.
void driveInput(const LadderControls& controls, const float* steps, OversampledBlock<2>& driven) {
    Block64 gain;
    setScaled(gain, controls.drive, 3.5f, 1.0f);
    const OversampledBlock<2> gains = holdForTwoSteps(gain);
    const OversampledBlock<2> levels = holdForTwoSteps(mapBlock([](Float4 g) { return 1.0f / fastTanh(g); }, gain));
    const OversampledBlock<2> mixes = holdForTwoSteps(
        mapBlock([](Float4 drive, Float4 mix) { return xsimd::select(drive > Float4(0.0f), mix, Float4(0.0f)); },
                 controls.drive, controls.driveMix));

    for (int i = 0; i < std::ssize(driven); i += kLanes) {
        const Float4 x = load(steps + i + 1), g = load(&gains[i]);
        store(&driven[i], blend(x, meanTanh(g * x, g * load(steps + i)) * load(&levels[i]), load(&mixes[i])));
    }
}

}  // namespace

void ladderFilter2x(LadderState& state, const LadderControls& controls, const Block64& in, Block64& out) {
    std::array<float, 1 + 2 * kBlockSize> input;
    input.front() = state.previousInput;
    state.toDoubleRate.process(in.samples, &input[1]);
    state.previousInput = input.back();

    OversampledBlock<2> steps;
    if (peakOf(controls.driveMix) > 0.0f)
        driveInput(controls, input.data(), steps);
    else
        std::copy(input.begin() + 1, input.end(), steps.begin());

    const Block64 gain = poleGains(controls.cutoff, 1.0000501f, 2.0f);
    const Block64 feedback =
        mapBlock([](Float4 r) { return kFullFeedback * clampTo(r, 0.0f, 1.0f); }, controls.resonance);
    const Block64 makeUp = mapBlock(lowPassGain, feedback);
    const ModeBlend& modes = controls.modes;
    LadderCore core(state.poles);
    for (int i = 0; i < kBlockSize; ++i) {
        core.tune(gain[i], feedback[i]);
        for (float& step : std::span(&steps[2 * i], 2)) {
            const LadderCore::Taps taps = core.step(step);
            step = selectOutput(modes.to, taps, makeUp[i]);
            if (modes.morphing()) step = blend(selectOutput(modes.from, taps, makeUp[i]), step, modes.amount[i]);
        }
    }
    state.poles = core.poles();
    state.fromDoubleRate.process(steps.data(), out.samples);
}

void boostResonance(ResonanceBoost& state, const Block64& cutoff, const Block64& resonance, float rampStep,
                    const Block64& in, Block64& filtered) {
    const auto boosts = [](float value) { return value > kBoostFromResonance; };
    forEachRun(resonance, boosts, [&](SampleRun run) {
        const Block64 gain = poleGains(cutoff, 1.0001401f, 1.0f);
        float ramp = run.begin == 0 ? state.ramp : 0.0f;
        // What the poles held when the boost last left is stale by now.
        if (ramp == 0.0f) state.poles = {.lastOutput = filtered[run.begin]};
        LadderCore core(state.poles);
        for (int i = run.begin; i < run.end; ++i) {
            core.tune(gain[i], resonance[i] * kFullFeedback);
            core.step(in[i]);
            ramp = std::min(ramp + rampStep, 1.0f);
            const float share = (resonance[i] - kBoostFromResonance) * (1.0f / (1.0f - kBoostFromResonance));
            filtered[i] = blend(filtered[i], core.lastOutput(), share * ramp);
        }
        state = {core.poles(), ramp};
    });
    if (!boosts(resonance.last())) state.ramp = 0.0f;
}

}  // namespace virela

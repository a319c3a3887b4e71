#include "voice/filter/SoftClip.h"

#include "dsp/Float4.h"
#include "dsp/Math.h"
#include "voice/filter/SampleRun.h"

namespace virela {
namespace {

constexpr float kNoDrive = 0.001f;
constexpr float kGainPerDrive = 0.9f, kBiasPerDrive = 0.5f;

template <FloatOrVector T>
T clipCurve(T x, T drive) {
    const T biased = (x * kGainPerDrive + kBiasPerDrive) * drive;
    return biased / sqrtOf(biased * biased + 1.0f);
}

// Silence stays silent, and an input of 0.5 comes out at a level that falls only a little with the drive.
void softClip2x(SoftClipState& state, const Block64& drive, SampleRun run, const Block64& in, Block64& out) {
    const Block64 offset = mapBlock([](Float4 d) { return clipCurve(Float4(0.0f), d); }, drive);
    const Block64 level = mapBlock(
        [](Float4 d, Float4 atRest) {
            return (0.15f * d + 0.5f) / ((0.6f * d + 1.0f) * (clipCurve(Float4(0.5f), d) - atRest));
        },
        drive, offset);
    const OversampledBlock<2> drives = holdForTwoSteps(drive), offsets = holdForTwoSteps(offset),
                              levels = holdForTwoSteps(level);

    OversampledBlock<2> steps;
    state.toDoubleRate.process(run.of(in), &steps[2 * run.begin]);
    forEachVector(2 * run.size(), [&]<typename T>(int step) {
        const int i = 2 * run.begin + step;
        const T clipped = clipCurve(load<T>(&steps[i]), load<T>(&drives[i]));
        store(&steps[i], (clipped - load<T>(&offsets[i])) * load<T>(&levels[i]));
    });
    state.fromDoubleRate.process(&steps[2 * run.begin], run.of(out));
}

}  // namespace

void applyFilterDrive(SoftClipState& state, const Block64& drive, float rampStep, Block64& signal) {
    const auto drives = [](float value) { return value > kNoDrive; };
    forEachRun(drive, drives, [&](SampleRun run) {
        Block64 clipped;
        softClip2x(state, drive, run, signal, clipped);

        const float startRamp = run.begin == 0 ? state.ramp : 0.0f;
        const auto rampAfter = [&](int samples) {
            return minOf(startRamp + static_cast<float>(samples) * rampStep, 1.0f);
        };
        for (int i = run.begin; i < run.end; ++i)
            signal[i] =
                blend(signal[i], clipped[i], minOf(rampAfter(i - run.begin + 1), (drive[i] - kNoDrive) * 20.0f));
        state.ramp = rampAfter(run.size());
    });
    if (!drives(drive.last())) state.ramp = 0.0f;
}

}  // namespace virela

#include "voice/filter/SoftClip.h"

#include <algorithm>

#include "dsp/BlockMath.h"
#include "dsp/Float4.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kNoDrive = 0.001f;
constexpr float kGainPerDrive = 0.9f, kBiasPerDrive = 0.5f;
constexpr float kFullFromDrive = 20.0f;  // per unit of drive above none: the clipped share reaches 1 at 0.051

bool drives(float drive) { return drive > kNoDrive; }

template <FloatOrVector T>
T clipCurve(T x, T drive) {
    const T biased = (x * kGainPerDrive + kBiasPerDrive) * drive;
    return biased / sqrtOf(biased * biased + 1.0f);
}

// Silence stays silent, and an input of 0.5 comes out at a level that falls only a little with the drive.
void softClip2x(SoftClipState& state, const Block64& drive, const Block64& in, Block64& out) {
    const Block64 curve = mapBlock([](Float4 d) { return maxOf(d, Float4(kNoDrive)); }, drive);
    const Block64 offset = mapBlock([](Float4 d) { return clipCurve(Float4(0.0f), d); }, curve);
    const Block64 level = mapBlock(
        [](Float4 d, Float4 atRest) {
            return (0.15f * d + 0.5f) / ((0.6f * d + 1.0f) * (clipCurve(Float4(0.5f), d) - atRest));
        },
        curve, offset);
    const OversampledBlock<2> drives = holdForTwoSteps(curve), offsets = holdForTwoSteps(offset),
                              levels = holdForTwoSteps(level);

    OversampledBlock<2> steps;
    state.toDoubleRate.process(in.samples, steps.data());
    forEachVector(2 * kBlockSize, [&]<typename T>(int i) {
        const T x = load<T>(&steps[i]);
        store(&steps[i], (clipCurve(x, load<T>(&drives[i])) - load<T>(&offsets[i])) * load<T>(&levels[i]));
    });
    state.fromDoubleRate.process(steps.data(), out.samples);
}

}  // namespace

// A light drive blends a little of the stage into the clean signal, and the fade takes no more than the drive gives.
// The fade is a raised cosine, which is still small while the stage's half-bands fill.
void settleDrivePresence(SoftClipState& state, const Block64& drive, float rampStep, bool startsNote,
                         DrivePresence& presence) {
    if (startsNote) state.presence = drives(drive.first()) ? 1.0f : 0.0f;
    if (state.presence == 0.0f && !drives(peakOf(drive))) {
        presence.staged = presence.whole = false;
        return;
    }

    float now = state.presence;
    for (int i = 0; i < kBlockSize; ++i) {
        now = clamp01(drives(drive[i]) ? now + rampStep : now - rampStep);
        presence.share[i] = std::min(fastRaisedCosine(now), clamp01((drive[i] - kNoDrive) * kFullFromDrive));
    }
    state.presence = now;
    presence.staged = peakOf(presence.share) > 0.0f;
    presence.whole = std::ranges::all_of(presence.share, [](float share) { return share >= 1.0f; });
}

// While the stage is not heard its first half-band keeps up with the input, from which the stage can take over
// seamlessly; what the second one held by then is stale.
void applyFilterDrive(SoftClipState& state, const Block64& drive, const DrivePresence& presence, Block64& signal) {
    const Block64 clean = state.clean.process(signal);
    if (!presence.staged) {
        state.toDoubleRate.skip(signal.samples);
        state.running = false;
        signal = clean;
        return;
    }

    if (!state.running) state.fromDoubleRate = {};
    state.running = true;
    Block64 staged;
    softClip2x(state, drive, signal, staged);
    signal = presence.whole ? staged : mapBlock(blend<Float4>, clean, staged, presence.share);
}

}  // namespace virela

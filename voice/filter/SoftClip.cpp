#include "voice/filter/SoftClip.h"

#include "dsp/BlockMath.h"
#include "dsp/Float4.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"
#include "voice/filter/Lateness.h"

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

// Silence stays silent, and an input of 0.5 comes out at a level that falls only a little with the drive. The clipped
// and the clean signal are blended at twice the rate, where they are in line.
void softClip2x(SoftClipState& state, const Block64& drive, const Block64& in, Block64& out) {
    const Block64 curve = mapBlock([](Float4 d) { return maxOf(d, Float4(kNoDrive)); }, drive);
    const Block64 offset = mapBlock([](Float4 d) { return clipCurve(Float4(0.0f), d); }, curve);
    const Block64 level = mapBlock(
        [](Float4 d, Float4 atRest) {
            return (0.15f * d + 0.5f) / ((0.6f * d + 1.0f) * (clipCurve(Float4(0.5f), d) - atRest));
        },
        curve, offset);
    const Block64 clippedShare =
        mapBlock([](Float4 d) { return clampTo((d - kNoDrive) * kFullFromDrive, 0.0f, 1.0f); }, drive);
    const OversampledBlock<2> drives = holdForTwoSteps(curve), offsets = holdForTwoSteps(offset),
                              levels = holdForTwoSteps(level), shares = holdForTwoSteps(clippedShare);

    OversampledBlock<2> steps;
    state.toDoubleRate.process(in.samples, steps.data());
    forEachVector(2 * kBlockSize, [&]<typename T>(int i) {
        const T x = load<T>(&steps[i]);
        const T clipped = (clipCurve(x, load<T>(&drives[i])) - load<T>(&offsets[i])) * load<T>(&levels[i]);
        store(&steps[i], blend(x, clipped, load<T>(&shares[i])));
    });
    state.fromDoubleRate.process(steps.data(), out.samples);
}

}  // namespace

Block64 DrivePresence::latency() const {
    if (whole || !late) return Block64::filled(whole ? kDriveLatency : 0.0f);
    Block64 samples = lateness;
    return samples *= kDriveLatency;
}

void settleDrivePresence(SoftClipState& state, const Block64& drive, float rampStep, bool startsNote,
                         DrivePresence& presence) {
    if (startsNote) state.presence = drives(drive.first()) ? 1.0f : 0.0f;
    const bool steady = state.presence == 0.0f ? !drives(peakOf(drive)) : state.presence == 1.0f && isConstant(drive);
    if (steady && drives(drive.first()) == (state.presence == 1.0f)) {
        presence.late = presence.staged = presence.whole = state.presence > 0.0f;
        return;
    }

    Block64 position;
    float now = state.presence;
    for (int i = 0; i < kBlockSize; ++i)
        position[i] = now = clamp01(drives(drive[i]) ? now + rampStep : now - rampStep);
    state.presence = now;

    presence.lateness = mapBlock([](Float4 p) { return fastRaisedCosine(minOf(2.0f * p, Float4(1.0f))); }, position);
    presence.share =
        mapBlock([](Float4 p) { return fastRaisedCosine(clampTo(2.0f * p - 1.0f, 0.0f, 1.0f)); }, position);
    presence.late = peakOf(position) > 0.0f;
    presence.staged = peakOf(presence.share) > 0.0f;
    presence.whole = false;
}

// While the stage is not heard its first half-band keeps up with the input, which the clean signal's delay reads and
// from which the stage can take over seamlessly; what the second one held by then is stale.
void applyFilterDrive(SoftClipState& state, const Block64& drive, const DrivePresence& presence, Block64& signal) {
    const auto waited = [&] { return delayBy(presence.latency(), state.toDoubleRate.history(), signal); };
    if (!presence.staged) {
        const Block64 in = signal;
        if (presence.late) signal = waited();
        state.toDoubleRate.skip(in.samples);
        state.running = false;
        return;
    }

    const Block64 clean = presence.whole ? Block64{} : waited();
    if (!state.running) state.fromDoubleRate = {};
    state.running = true;
    Block64 staged;
    softClip2x(state, drive, signal, staged);
    signal = presence.whole ? staged : mapBlock(blend<Float4>, clean, staged, presence.share);
}

}  // namespace virela

#include "voice/filter/LowPassGate.h"

#include <algorithm>
#include <span>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// The release time, the ring and the cutoff are worked out once for each stride.
constexpr int kStride = 8;
constexpr float kAttackSeconds = 0.002f;
constexpr float kSwitchSeconds = 0.005f;
constexpr float kToneOctaves = 6.0f;

float valueAt(const GateControl& control, int i, float range) {
    return control.modulation ? clampTo(control.value[i] + range * (*control.modulation)[i], 0.0f, range)
                              : control.value[i];
}

// 1 - exp(-1 / samples), in a form that keeps its digits for long times.
float followerCoefficient(float samples) { return 1.0f / (samples + 0.5f + 1.0f / (12.0f * samples)); }

// The release slows down as the level falls.
Block64 followControl(float& level, const LowPassGateInputs& in) {
    const float attack = followerCoefficient(kAttackSeconds * in.sampleRate);
    Block64 levels = in.control;
    clampBlock(levels, 0.0f, 1.0f);
    float now = level;
    for (int start = 0; start < kBlockSize; start += kStride) {
        const float darkness = 1.0f - now;
        const float seconds =
            fastExp2(4.0f * valueAt(in.response, start, 1.0f) - 2.0f) * (0.288f * darkness * darkness + 0.012f);
        const float release = followerCoefficient(seconds * in.sampleRate);
        for (int i = start; i < start + kStride; ++i)
            levels[i] = now += (levels[i] - now) * (levels[i] > now ? attack : release);
    }
    level = now;
    return levels;
}

// How far the filter is open. The gain is the square of this.
template <FloatOrVector T>
T opennessOf(T level) {
    return fastPow(level, T(0.7f));
}

// From an octave below the note when closed up to the tone when open.
float cutoffOctaves(float openness, float tone) { return openness * (tone + 1.0f) - 1.0f; }

float dampingOf(float ring) { return 2.0f - 1.7f * ring; }

// The factor on the cutoff that puts the resonant peak, or what there is of it, on the wanted frequency.
float resonanceToQ(float damping) {
    return damping <= 1.0f ? 1.0f / sqrtOf(1.0f - 0.5f * damping * damping) : fastExp2(1.0f - 0.5f * damping);
}

// The upper of two that are equally near.
float snapToGrid(float octaves, const PitchGrid& grid) {
    if (grid.count == 0) return octaves;
    const auto entries = std::span(grid.octaves).first(grid.count);
    const auto above = std::ranges::lower_bound(entries, octaves);
    if (above == entries.end()) return entries.back();
    return above != entries.begin() && octaves - above[-1] < *above - octaves ? above[-1] : *above;
}

float integratorGain(const LowPassGateInputs& in, float octaves, float damping, int i) {
    const float hz = fastExp2(octaves) * in.frequency[i] * (in.lockGrid ? resonanceToQ(damping) : 1.0f);
    return tanPi(minOf(maxOf(hz, 20.0f) / in.sampleRate, 0.45f));
}

// The darkened signal, at a level that makes up for the ring's peak.
Block64 filterSignal(LowPassGateState& state, const LowPassGateInputs& in, const Block64& openness,
                     const Block64& signal) {
    Block64 gain, damping, level;
    float from = integratorGain(in, state.cutoffOctaves, dampingOf(valueAt(in.ring, 0, 1.0f)), 0);
    for (int start = 0; start < kBlockSize; start += kStride) {
        const int last = start + kStride - 1;
        const float ring = valueAt(in.ring, start, 1.0f);
        const float octaves = cutoffOctaves(openness[last], valueAt(in.tone, start, kToneOctaves));
        state.cutoffOctaves = in.lockGrid ? snapToGrid(octaves, *in.lockGrid) : octaves;
        const float to = integratorGain(in, state.cutoffOctaves, dampingOf(ring), last);
        for (int j = 0; j < kStride; j += kLanes) {
            store(&gain[start + j], from + (to - from) / kStride * laneIndexes(j + 1));
            store(&damping[start + j], Float4(dampingOf(ring)));
            store(&level[start + j], Float4(1.0f / (1.04f * ring * ring + 1.0f)));
        }
        from = to;
    }

    Block64 filtered;
    renderSvf(state.filter, {gain, damping, ModeBlend{}}, SampleRun{}, signal, filtered);
    return filtered *= level;
}

Block64 advanceMix(float& mix, float target, float sampleRate) {
    const float step = 1.0f / (sampleRate * kSwitchSeconds);
    Block64 mixes;
    for (float& sample : mixes) sample = mix += std::clamp(target - mix, -step, step);
    return mixes;
}

}  // namespace

bool renderLowPassGate(LowPassGateState& state, const LowPassGateInputs& in, Block64& signal) {
    const float targetMix = in.on ? 1.0f : 0.0f;
    if (in.quiet) {
        state.mix = targetMix;
        state.filter = {};
    }
    if (state.mix == 0.0f) {
        state = {};
        if (!in.on) return false;

        // Switched on under a sounding note, the gate starts where the note is rather than sweeping up to it.
        state.level = clamp01(in.control.first());
        state.cutoffOctaves = cutoffOctaves(opennessOf(state.level), valueAt(in.tone, 0, kToneOctaves));
    }

    const Block64 openness = mapBlock(opennessOf<Float4>, followControl(state.level, in));
    const Block64 gated = mapBlock([](Float4 filtered, Float4 open) { return filtered * open * open; },
                                   filterSignal(state, in, openness, signal), openness);
    if (in.on && state.mix == 1.0f)
        signal = gated;
    else
        signal = mapBlock(blend<Float4>, signal * in.gain, gated, advanceMix(state.mix, targetMix, in.sampleRate));
    return true;
}

}  // namespace virela

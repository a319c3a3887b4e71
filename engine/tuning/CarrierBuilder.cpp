/*
 * Derives partials in two stages: ratios from the tuning, or plain harmonics without one, then
 * target levels from the shape value. A stage is redone only when its input has changed, while the
 * amplitudes in use move toward the targets on every update. targetCount_ is the number of
 * partials wanted now, and the published count may stay above it while dropped ones fade.
 */
#include "engine/tuning/CarrierBuilder.h"

#include <bitset>
#include <cmath>
#include <utility>

#include "dsp/Math.h"
#include "dsp/Random.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

constexpr float kSteepestSlope = 2.5f;
constexpr float kGlidePerBlock = 0.235f;
constexpr float kQuietAmplitude = 1e-5f;

// Empty when every degree counts. The root alone is what the editor shows when nothing is picked.
std::bitset<kMaxScaleDegrees> pickedDegrees(const DegreeSelection& selection, int scaleSize) {
    std::bitset<kMaxScaleDegrees> degrees;
    // An empty set lets every degree through, so picks have no effect on a scale too large for the
    // bitset.
    if (scaleSize > kMaxScaleDegrees) return degrees;
    for (const DegreePick& pick : selection.all())
        if (pick.degree >= 0 && pick.degree < scaleSize) degrees[pick.degree] = true;
    return degrees == 1 ? degrees.reset() : degrees;
}

}  // namespace

CarrierBuilder::CarrierBuilder() {
    // The seed is fixed, so each builder gets the same phases. 24 bits fit a float exactly, which
    // keeps the phases below 1.
    std::uint32_t key = 0x9E3779B9u;
    for (float& phase : partials_.startPhase) {
        phase = static_cast<float>(lowbias32(key) & 0xFFFFFFu) * 0x1p-24f;
        key += 0x9E3779B1u;
    }
}

void CarrierBuilder::updateCarrierShape(const KeyTuning& keys, const DegreeSelection& selection, float shape) {
    const bool retuned = std::exchange(ratiosStale_, false);
    if (retuned) buildRatios(keys, selection);
    // New ratios need new levels even at the same shape, because the levels depend on the ratios
    // and their number.
    if (retuned || std::abs(shape - partials_.builtShape) > 0.0001f) buildAmplitudes(shape);
    // The first partials start at their targets instead of fading in.
    if (partials_.count == 0) partials_.amplitude = partials_.targetAmplitude;
    glideAmplitudes();
}

void CarrierBuilder::buildRatios(const KeyTuning& keys, const DegreeSelection& selection) {
    // Ratios past the new count are not cleared, so partials that fade out keep their pitch.
    targetCount_ = 0;
    const auto add = [this](double ratio) {
        partials_.ratio[targetCount_] = static_cast<float>(ratio);
        partials_.logRatio[targetCount_++] = static_cast<float>(std::log(ratio));
    };
    const int size = keys.scaleSize();
    const auto degrees = pickedDegrees(selection, size);
    for (int i = 0; keys.isActive() && i < kKeyCount - 1 && targetCount_ < kMaxCarrierPartials; ++i) {
        // Counting starts at the reference key, so the remainder is the degree: in a scale of 12,
        // key 19 above it is degree 7.
        if (degrees.any() && !degrees[i % size]) continue;
        // The margin below 1 keeps the root despite rounding, while keys tuned lower than it are
        // left out.
        if (const double ratio = keys.ratioOf(kReferenceKey + i); ratio >= 0.999) add(ratio);
    }
    if (targetCount_ > 0) return;
    for (int harmonic = 1; harmonic <= kMaxCarrierPartials; ++harmonic) add(harmonic);
}

void CarrierBuilder::buildAmplitudes(float shape) {
    CarrierPartials::Row& amplitudes = partials_.targetAmplitude;
    const float slope = kSteepestSlope * (1.0f - shape);
    // This is the ratio to the power of -slope: at shape 0 a partial at ratio 2 gets about 0.18 of
    // the root's level, at shape 1 the same level.
    for (int i = 0; i < kMaxCarrierPartials; i += kLanes)
        store(&amplitudes[i], fastExp(load(&partials_.logRatio[i]) * -slope));
    std::fill(amplitudes.begin() + targetCount_, amplitudes.end(), 0.0f);

    float energy = 0.0f;
    for (const float amplitude : amplitudes) energy += amplitude * amplitude;
    // The squares then sum to 1, so the number of partials doesn't set the loudness: two equal
    // ones get about 0.71 each.
    const float norm = energy > 1e-12f ? 1.0f / std::sqrt(energy) : 1.0f;
    for (float& amplitude : amplitudes) amplitude *= norm;
    partials_.builtShape = shape;
}

// Partials that the new tuning no longer has go on until they have faded.
void CarrierBuilder::glideAmplitudes() {
    CarrierPartials& p = partials_;
    p.previousAmplitude = p.amplitude;
    for (int i = 0; i < kMaxCarrierPartials; ++i)
        p.amplitude[i] = blend(p.amplitude[i], p.targetAmplitude[i], kGlidePerBlock);
    // The count rises at once but falls only from the end, so a partial that is still audible
    // keeps those before it.
    p.count = std::max(p.count, targetCount_);
    while (p.count > targetCount_ && p.amplitude[p.count - 1] <= kQuietAmplitude) --p.count;
}

}  // namespace virela

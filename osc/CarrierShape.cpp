/*
 * Sums one block of sinusoidal partials into a complex signal, four samples at a time. The weights
 * come from the partials' amplitudes, may be tilted towards a voice's shape, and are rescaled to
 * keep their energy. Each audible partial then ramps from its earlier amplitude to the new one.
 * The phases persist in CarrierPhasors and are taken from the partials once, on the first call.
 */
#include "osc/CarrierShape.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dsp/Math.h"
#include "osc/FastSine.h"
#include "osc/OscBlock.h"

namespace virela {
namespace {

constexpr double kNoEnergy = 1e-18;

void startPhasors(CarrierPhasors& phasors, const CarrierPartials& partials) {
    for (int k = 0; k < kMaxCarrierPartials; k += kLanes) {
        const Float4 start = load(&partials.startPhase[k]);
        std::array<float, kLanes> phases;
        // atan2 brings each start phase into -0.5..0.5 cycles, and the copy below widens the
        // floats to double.
        store(phases.data(), xsimd::atan2(fastSine(start + 0.25f), fastSine(start + 0.5f)) / kTwoPi);
        std::ranges::copy(phases, &phasors.phase[k]);
    }
    phasors.ready = true;
}

double energyOf(const CarrierPartials::Row& weights, int count) {
    double sum = 0.0;
    for (const double weight : std::span(weights).first(count)) sum += weight * weight;
    return sum;
}

void scaleToEnergy(CarrierPartials::Row& weights, int count, double wanted) {
    const double energy = energyOf(weights, count);
    // Silent weights stay as they are, since the division below needs some energy.
    if (energy <= kNoEnergy) return;
    const double scale = std::sqrt(wanted / energy);
    for (float& weight : std::span(weights).first(count)) weight = static_cast<float>(weight * scale);
}

// Neither the tilt nor the loss of partials above the band limit changes the level.
CarrierPartials::Row weighPartials(const CarrierPartials& partials, int count, int audible,
                                   std::optional<float> voiceShape) {
    CarrierPartials::Row weights = partials.amplitude;
    if (voiceShape) {
        // A voice shape 0.2 above the built one gives a tilt of 0.5, so a partial with log ratio 1
        // grows by about 1.65 before the energy is restored.
        const float tilt = -2.5f * (partials.builtShape - *voiceShape);
        for (int k = 0; k < count; k += kLanes)
            store(&weights[k], load(&weights[k]) * fastExp(tilt * load(&partials.logRatio[k])));
        scaleToEnergy(weights, count, energyOf(partials.amplitude, count));
    }
    // Partials past the limit hand their energy to the rest. With none audible the energy is 0 and
    // nothing changes.
    if (audible < count) scaleToEnergy(weights, audible, energyOf(weights, count));
    return weights;
}

// Four consecutive samples of the partial's phasor turn together, by four samples' worth at a time.
void addPartial(CarrierSum& sum, float phase, float increment, float startWeight, float endWeight) {
    const Float4 halfTurns = 2.0f * (phase + laneIndexes(1) * increment);
    Float4 real = cosPi(halfTurns), imaginary = sinPi(halfTurns);
    const Float4 turn(2.0f * kLanes * increment);
    const Float4 turnCos = cosPi(turn), turnSin = sinPi(turn);

    const float weightStep = (endWeight - startWeight) / kBlockSize;
    Float4 weight = startWeight + laneIndexes(1) * weightStep;
    for (int i = 0; i < kBlockSize; i += kLanes) {
        store(&sum.real[i], load(&sum.real[i]) + weight * real);
        store(&sum.imaginary[i], load(&sum.imaginary[i]) + weight * imaginary);
        const Float4 turned = real * turnCos - imaginary * turnSin;
        imaginary = real * turnSin + imaginary * turnCos;
        real = turned;
        weight += Float4(kLanes * weightStep);
    }
}

}  // namespace

CarrierSum sumCarrierPartials(CarrierPhasors& phasors, const CarrierPartials& partials, float increment,
                              std::optional<float> voiceShape) {
    if (!phasors.ready) startPhasors(phasors, partials);

    const int count = std::min(partials.count, kMaxCarrierPartials);
    // Counting stops at the first partial that is too high, so the ratios must rise.
    int audible = 0;
    while (audible < count && increment * partials.ratio[audible] < kBandLimit) ++audible;

    CarrierSum sum;
    sum.audible = audible > 0;
    // Read before the loop below moves the phase on.
    if (sum.audible && std::abs(partials.ratio[0] - 1.0f) < 1e-4f)
        sum.fundamentalPhase = static_cast<float>(phasors.phase[0]);

    const CarrierPartials::Row weights = weighPartials(partials, count, audible, voiceShape);
    for (int k = 0; k < audible; ++k) {
        const float now = partials.amplitude[k], before = partials.previousAmplitude[k];
        // Gives the old amplitude the present tilt and scale: 0.2 before, 0.4 now and weight 0.5
        // start at 0.25. A partial that is now 0 fades out from its old amplitude.
        const float startWeight = now != 0.0f ? before / now * weights[k] : before;
        const double step = static_cast<double>(partials.ratio[k]) * increment;
        double& phase = phasors.phase[k];
        addPartial(sum, static_cast<float>(phase), static_cast<float>(step), startWeight, weights[k]);
        // Kept in double and wrapped after each block, so that the float handed to addPartial
        // stays precise.
        phase += step * kBlockSize;
        phase -= std::floor(phase);
    }
    return sum;
}

}  // namespace virela

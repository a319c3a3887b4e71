/*
 * Resynthesises a folded sine as a bank of cosines, each pulled to a degree of a tuning. A block
 * takes its targets, delays the oscillator's phases, rebuilds the harmonic weights if the settings
 * moved, then places and adds the partials. Each partial runs at a multiple of the oscillator's
 * total phase plus a slowly growing rotation that makes up the difference in pitch, so phase
 * modulation still reaches it. Gains, detunings and rotations carry over between blocks, and
 * `resetPending_` makes one block start from its own values instead.
 */
#include "osc/FoldBank.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/Saturate.h"
#include "dsp/History.h"
#include "osc/FoldCurve.h"

namespace virela {
namespace {

constexpr float kSmoothingMs = 10.0f;
constexpr double kGlideSeconds = 0.02;
constexpr double kResnapOctaves = 1.0 / 24.0;  // a larger move within one block is a new note, not a bend
constexpr double kHysteresis = 0.15;           // of the distance between two degrees
constexpr float kFadeFrom = 0.4f;              // cycles per sample
constexpr float kInaudible = 1e-6f;            // what rounding leaves of a harmonic that the curve does not have

// In log2 Hz.
double pitchOfDegree(const PitchSet& pitches, std::int64_t degree) {
    // Floored division keeps negative degrees in order: with 12 degrees, -1 is position 11 one
    // period down, and 14 is position 2 one period up.
    const std::int64_t count = pitches.count;
    return static_cast<double>(floorDiv(degree, count)) * pitches.period + pitches.base +
           pitches.positions[floorMod(degree, count)];
}

// The lower of two that are equally near.
std::int64_t nearestDegree(const PitchSet& pitches, double pitch) {
    const double periods = std::floor((pitch - pitches.base) / pitches.period);
    const double position = pitch - pitches.base - periods * pitches.period;
    const auto positions = std::span(pitches.positions).first(pitches.count);
    const auto above = std::ranges::upper_bound(positions, position);
    // The neighbours may lie in the next or previous period. With positions 0 and 0.5, a period of
    // 1 and a base of 8, pitch 9.9 sits at 0.9 in period 1; the upper neighbour at 1.0 wins,
    // giving index 2 and degree 4, which is pitch 10.
    const double upper = above == positions.end() ? positions.front() + pitches.period : *above;
    const double lower = above == positions.begin() ? positions.back() - pitches.period : above[-1];
    const std::int64_t index = (above - positions.begin()) - (upper - position < position - lower ? 0 : 1);
    return saturateCast<std::int64_t>(periods) * pitches.count + index;
}

// Adds gain x cos(2 pi phase) for a harmonic of `phase` that runs ahead by `rotation`. The gain is `firstGain` at the
// first sample and moves by `gainStep` with each.
void addCosine(Block64& out, const Block64& phase, int harmonic, const Block64& rotation, float firstGain,
               float gainStep) {
    const auto multiple = static_cast<float>(harmonic);
    Float4 gain = firstGain + laneIndexes(0) * gainStep;
    for (int i = 0; i < kBlockSize; i += kLanes) {
        const Float4 cycles = load(&phase[i]) * multiple + load(&rotation[i]);
        store(&out[i], load(&out[i]) + gain * cosPi(cycles + cycles));
        gain += Float4(kLanes * gainStep);
    }
}

// A phase that is not finite counts as 0.
Float4 wrapOrZero(Float4 phase) {
    const Float4 wrapped = wrapCycles(phase);
    // A comparison with NaN is false, so such lanes fall through to 0.
    return xsimd::select(absOf(wrapped) <= Float4(0.5f), wrapped, Float4(0.0f));
}

float smooth(Smoother& smoother, float target) {
    if (std::abs(smoother.value) < 1e-15f) smoother.value = 0.0f;  // or the spectrum would be rebuilt for ever
    return smoother.processLast(target);
}

}  // namespace

FoldBank::FoldBank() {
    // The result is dropped: any work on first use then happens here and not in `updatePartials`
    // on the audio thread.
    sharedShapeTables();
    setSampleRate(sampleRate_);
}

void FoldBank::setSampleRate(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) sampleRate = 48000.0;
    sampleRate_ = static_cast<float>(sampleRate);
    for (Smoother* smoother : {&fold_, &bias_, &character_}) smoother->setTime(kSmoothingMs, sampleRate_);
    // The share of the remaining distance that a glide covers per block. A block of 64 samples at
    // 48 kHz would give 1 - exp(-0.0667), about 0.065.
    blockGlide_ = 1.0 - std::exp(-kBlockSize / (sampleRate * kGlideSeconds));
    resetState();
}

void FoldBank::resetState() {
    fold_.value = target_.fold;
    bias_.value = target_.bias;
    character_.value = target_.character;
    partials_ = {};
    resetPending_ = true;
}

void FoldBank::reset() {
    resetState();
    forgetPhases();
}

void FoldBank::followPhases(const OscBlock& osc) {
    Block64 total, carrier;
    delayPhases(osc, total, carrier);
}

void FoldBank::renderScaleFold(const FoldInputs& in, const OscBlock& osc, const PitchSet& pitches, bool firstUse,
                               Block64& out) {
    takeTargets(in, osc);
    // Comes after `takeTargets`, so that the smoothers jump to this block's settings and not to
    // the previous ones.
    if (firstUse) resetState();

    Block64 totalPhase, carrierPhase;
    delayPhases(osc, totalPhase, carrierPhase);
    totalPhase = mapBlock(wrapOrZero, totalPhase);
    carrierPhase = mapBlock(wrapOrZero, carrierPhase);

    updateSpectrum();
    updatePartials(pitches);

    out.clear();
    for (int harmonic = 1; Partial & partial : partials_) {
        const Ramp gain = partial.gain;
        const bool audible = std::max(std::abs(gain.start), std::abs(gain.end)) > kInaudible;
        const float gainStep = (gain.end - gain.start) / kBlockSize;
        // The first harmonic is handled even when inaudible, because the added fundamental follows
        // its rotation.
        if (audible || harmonic == 1) {
            const Block64 rotation = rotationOf(partial, harmonic);
            addCosine(out, totalPhase, harmonic, rotation, gain.start + gainStep, gainStep);
            if (harmonic == 1) addFundamental(carrierPhase + rotation, osc.fundamentalGain.last(), out);
        }
        advanceRotation(partial, harmonic++);
    }
    // Cleared last, since the spectrum, the partials and the fundamental all consult it.
    resetPending_ = false;
}

// The character reaches only as far as the Serge curve.
void FoldBank::takeTargets(const FoldInputs& in, const OscBlock& osc) {
    const float fold = std::max(1.0f, scaleFoldAmount(std::clamp(in.fold.last(), 1.0f, 8.0f), in.foldScale));
    // Tests the input and not the result: `std::max(1.0f, NaN)` returns 1, so a NaN would
    // otherwise pass as a valid amount.
    if (std::isfinite(in.fold.last())) target_.fold = fold;
    target_.bias = finiteOr(std::clamp(in.bias.last(), -1.0f, 1.0f), target_.bias);
    target_.character = finiteOr(std::clamp(in.character.last(), 0.0f, 1.0f) * 0.5f, target_.character);

    const float pitchHz = std::abs(osc.increment.first()) * sampleRate_;
    if (pitchHz > 0.0f && std::isfinite(pitchHz)) targetPitchHz_ = pitchHz;
}

void FoldBank::delayPhases(const OscBlock& osc, Block64& total, Block64& carrier) {
    const auto delay = [&](PhaseHistory& history, std::span<const float> phases, const ReprimeSamples& restarted,
                           Block64& delayed) {
        // Without a known past, the history is extrapolated backwards at the first increment, so
        // its newest entry lies one step before the block.
        if (!phasesKnown_)
            for (int k = 0; k < kFoldLatency; ++k)
                history[k] = phases.front() - static_cast<float>(kFoldLatency - k) * osc.increment.first();
        // Up to the restart the old note's phases still drain from the history. Then the prepared
        // history replaces them, and the new note comes out as if it had been running before.
        const int resume = std::max(osc.restartSample, 0);
        if (osc.restartSample >= 0) {
            delayThrough(history, phases.first(resume), delayed.data());
            appendToHistory(history, restarted);
        }
        delayThrough(history, phases.subspan(resume), &delayed[resume]);
    };
    delay(totalPhases_, osc.totalPhase.samples, osc.totalPhaseHistory, total);
    delay(carrierPhases_, osc.phase.samples, osc.carrierPhaseHistory, carrier);
    phasesKnown_ = true;
}

void FoldBank::updateSpectrum() {
    const Settings now{smooth(fold_, target_.fold), smooth(bias_, target_.bias), smooth(character_, target_.character)};
    if (now == analysed_ && !resetPending_) return;
    analysed_ = now;
    spectrum_ = buildSpectralWeights(now.fold, now.bias, now.character);
}

void FoldBank::updatePartials(const PitchSet& pitches) {
    pitchHz_ = {pitchHz_.end, std::min(0.5f * sampleRate_, targetPitchHz_)};
    const double pitch = std::log2(static_cast<double>(pitchHz_.end));
    // A 24th of an octave is half a semitone: 440 to 450 Hz is a bend and glides, 440 to 460 Hz
    // places the partials afresh.
    const bool afresh = resetPending_ || std::abs(pitch - fastLog2(pitchHz_.start)) > kResnapOctaves;
    if (afresh) pitchHz_.start = pitchHz_.end;

    const ShapeTables& tables = sharedShapeTables();
    soundingPartials_ = 0;
    for (int h = 0; h < kFoldHarmonics; ++h) {
        Partial& partial = partials_[h];
        snapPartial(partial, pitch + tables.harmonicOctaves[h], pitches, afresh);
        const float gain = bandLimit(partial, h + 1) * spectrum_[h];
        partial.gain = {resetPending_ ? gain : partial.gain.end, gain};
        if (partial.gain.start != 0.0f || gain != 0.0f) soundingPartials_ = h + 1;
    }
}

// A partial holds on to its degree until another is clearly nearer, and then glides over.
void FoldBank::snapPartial(Partial& partial, double harmonicPitch, const PitchSet& pitches, bool afresh) const {
    const bool placed = !afresh && partial.degree != 0;
    const std::int64_t nearest = nearestDegree(pitches, harmonicPitch);
    double target = pitchOfDegree(pitches, nearest);
    const double held = placed && partial.degree != nearest ? pitchOfDegree(pitches, partial.degree) : target;
    // With the held degree at 0 and the nearest at 1, the partial stays until x exceeds 0.15 + (1
    // - x), that is 0.575 of the way and not 0.5.
    const double allowance = kHysteresis * std::abs(held - target) + std::abs(harmonicPitch - target);
    if (placed && std::abs(harmonicPitch - held) <= allowance)
        target = held;
    else
        partial.degree = nearest;

    partial.snappedPitch += (target - partial.snappedPitch) * blockGlide_;
    if (!placed || std::abs(target - partial.snappedPitch) < 1e-12) partial.snappedPitch = target;
    const float detune = fastExp2(static_cast<float>(partial.snappedPitch - harmonicPitch));
    partial.detune = {afresh ? detune : partial.detune.end, detune};
}

// Fades out a multiple of the note, detuned like the given partial, as it nears the band limit.
float FoldBank::bandLimit(const Partial& partial, int harmonic) const {
    // Takes the higher end of both ramps, so the gain suits the highest pitch within the block.
    const float highestHz = std::max(partial.detune.start, partial.detune.end) *
                            std::max(pitchHz_.start, pitchHz_.end) * static_cast<float>(harmonic);
    return clampTo((kBandLimit - highestHz / sampleRate_) / (kBandLimit - kFadeFrom), 0.0f, 1.0f);
}

// How fast the partial runs ahead of its harmonic, in cycles per sample. Beyond the limits it is silent anyway.
FoldBank::Ramp FoldBank::leadOf(const Partial& partial, int harmonic) const {
    const float scale = static_cast<float>(harmonic) / sampleRate_;
    return {clampTo(pitchHz_.start * (partial.detune.start - 1.0f) * scale, -16.0f, 1.0f),
            clampTo(pitchHz_.end * (partial.detune.end - 1.0f) * scale, -16.0f, 1.0f)};
}

Block64 FoldBank::rotationOf(const Partial& partial, int harmonic) const {
    const Ramp lead = leadOf(partial, harmonic);
    // The lead grows by twice this at each sample, and the sum of 1 to n is n(n + 1) / 2, hence
    // the quadratic below. If the lead grows by 0.001 from 0, sample 3 has gained 0.0005 x 12 =
    // 0.006 cycles.
    const float halfChirp = 0.5f * (lead.end - lead.start) / kBlockSize;
    const auto phase = static_cast<float>(partial.phase);
    Block64 rotation;
    Float4 sample = laneIndexes(0);
    for (int i = 0; i < kBlockSize; i += kLanes, sample += Float4(kLanes))
        store(&rotation[i], phase + sample * (lead.start + halfChirp + sample * halfChirp));
    return rotation;
}

void FoldBank::advanceRotation(Partial& partial, int harmonic) const {
    const Ramp lead = leadOf(partial, harmonic);
    // This is the formula of `rotationOf` at sample `kBlockSize`. The two must agree, or the
    // partial would jump between blocks.
    const double phase =
        partial.phase + kBlockSize * double{lead.start} + 0.5 * (kBlockSize + 1) * (lead.end - lead.start);
    partial.phase = harmonic <= soundingPartials_ ? phase - std::floor(phase) : 0.0;
}

// The same sine that the wavefolder adds, as its two harmonics so that each can fade out at the band limit.
void FoldBank::addFundamental(const Block64& phase, float oscillatorGain, Block64& out) {
    const float fold = analysed_.fold;
    const float end =
        fold > kUnfolded ? clampTo(oscillatorGain, 0.0f, 1.0f) * kFundamentalLevel * foldWetness(fold) : 0.0f;
    const float start = resetPending_ ? end : fundamentalGain_;
    fundamentalGain_ = end;

    const Block64 cosineToSine = Block64::filled(-0.25f);
    // Together the two equal `fastSine(phase + 0.25)`: at a phase of 0.25 they give 80/81 + 1/81 =
    // 1. The phase already includes the first partial's rotation, so the third harmonic shares its
    // detuning.
    for (const auto& [harmonic, share] : {std::pair{1, 80.0f / 81.0f}, {3, -1.0f / 81.0f}}) {
        const float weight = share * bandLimit(partials_.front(), harmonic);
        addCosine(out, phase, harmonic, cosineToSine, weight * start, weight * (end - start) / kBlockSize);
    }
}

}  // namespace virela

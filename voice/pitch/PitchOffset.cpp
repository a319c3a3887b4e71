/*
 * Moves a block of frequencies by a number of semitones that can change with each sample. The
 * pitch envelope and two matrix targets build the offset, which is limited, smoothed and then
 * applied as a factor on the hertz. The smoother holds the offset between blocks: a tail repeats
 * its value, and a voice whose modulation has ended goes on through it until the offset is
 * practically zero.
 */
#include "voice/pitch/PitchOffset.h"

#include <cmath>
#include <optional>

#include "dsp/BlockMath.h"

namespace virela {
namespace {

constexpr float kDegreesPerUnit = 256.0f;

// The matrix can reach a thousand degrees of any size. These limits, far outside hearing, keep the frequency finite.
constexpr float kMaxSemitones = 480.0f;
constexpr float kMinHz = 0.001f, kMaxHz = 1e9f;

void renderPitchEnvelope(const VoiceBlockContext& context, const Block64& env3, Block64& semitones) {
    const VoiceParams& params = context.params;
    const ControlInputs& controls = context.inputs.controls;
    // Both knobs are neutral at 0.5 and reach the full range either way. With a range of 12, a
    // start of 0.75 rests at 24 * 0.25 = 6 semitones; envelope 0 gives rest and envelope 1 gives
    // peak.
    const float span = 2.0f * params.voiceParamValue(kParamModPitchRange);
    const float rest = span * (params.voiceParamValue(kParamModPitchStart) - 0.5f) + controls.pitchRestSemitones;
    const float peak = span * (params.voiceParamValue(kParamModPitchEnd) - 0.5f) + controls.pitchPeakSemitones;
    setScaled(semitones, env3, peak - rest, rest);
}

// Reads a target as a position on the degrees of the ratio lock, sliding between two of them.
void addPitchTable(const RatioLockSet& degrees, const Block64& target, const Block64* weight, Block64& semitones) {
    if (degrees.count == 0) return;
    std::optional<float> degree;
    float below = 0.0f, above = 0.0f;
    for (int i = 0; i < kBlockSize; ++i) {
        const float position = target[i] * kDegreesPerUnit;
        // The two neighbouring degrees are looked up again only when the position leaves their
        // interval. A target of 0.01 stands at 2.56, which is 0.56 of the way from degree 2 to
        // degree 3.
        if (!degree || position < *degree || position >= *degree + 1.0f) {
            degree = std::floor(position);
            below = static_cast<float>(degrees.ratioLockSemitones(*degree));
            above = static_cast<float>(degrees.ratioLockSemitones(*degree + 1.0f));
        }
        semitones[i] += blend(below, above, position - *degree) * (weight ? (*weight)[i] : 1.0f);
    }
}

// Uses up its second argument: the semitones become frequency factors in place, 12 turning into 2.
void transpose(Block64& hertz, Block64& semitones) {
    semitones *= 1.0f / 12.0f;
    exp2Block(semitones);
    hertz *= semitones;
    clampBlock(hertz, kMinHz, kMaxHz);
}

}  // namespace

bool hasPitchEnvelope(const VoiceParams& params) {
    const auto isMoved = [&](ParamId param) { return std::abs(params.voiceParamRead(param) - 0.5) > 0.001; };
    return isMoved(kParamModPitchStart) || isMoved(kParamModPitchEnd) ||
           params.voiceParamRead(kParamPitchDegRest) != 0.0 || params.voiceParamRead(kParamPitchDegPeak) != 0.0;
}

void PitchOffset::apply(const VoiceBlockContext& context, const Block64& env3, const ModTargets& targets,
                        Block64& hertz) {
    const bool hasEnvelope = hasPitchEnvelope(context.params);
    const Block64* rest = targets.find(ModTarget::PitchRest);
    const Block64* depth = targets.find(ModTarget::PitchDepth);
    const bool driven = !context.isTail() && (hasEnvelope || rest || depth);
    // Both conditions are needed: without the second, an offset would vanish at once when its
    // source is switched off, and the pitch would jump.
    if (!driven && std::abs(semitones_.value()) < 1e-6f) return semitones_.holdAt(0.0f);

    Block64 semitones;
    if (context.isTail()) {
        semitones.fill(semitones_.value());
        return transpose(hertz, semitones);
    }

    const RatioLockSet& degrees = *context.inputs.tuning.lockSet;
    if (hasEnvelope) renderPitchEnvelope(context, env3, semitones);
    if (rest) addPitchTable(degrees, *rest, nullptr, semitones);
    if (depth) addPitchTable(degrees, *depth, &env3, semitones);
    // Limited before the smoothing, so that the smoother's state cannot run off to a value from
    // which it would take long to return.
    clampBlock(semitones, -kMaxSemitones, kMaxSemitones);

    if (context.freshState) semitones_.unprime();
    semitones_.smoothBlockFrom(semitones, context.note.start, context.rates.pitchOffset);
    transpose(hertz, semitones);
}

}  // namespace virela

/*
 * Turns the parameters of one envelope into settings for a block and renders it. Stage times come
 * from the knobs or the tempo, take their modulation, glide between blocks, and are then scaled by
 * key and drive before a last clamp to their range. The finished settings go with the gate to the
 * envelope, which keeps the running state; the only state kept beside it is the smoothed times.
 */
#include "voice/control/VoiceEnvelope.h"

#include <cmath>

namespace virela {
namespace {

constexpr float kMinLoopDecaySeconds = 0.02f;

// The seconds parameter also sets the limits of a time that came from the division.
struct TimeParams {
    ParamId seconds, division;
};

struct EnvelopeParamIds {
    TimeParams attack, decay, release;
    ParamId sustain, delay, hold, keyTrack, triggerMode, sync, repeat;
    ValueControl attackCurve, decayCurve, releaseCurve;
    std::optional<ValueControl> fallbackCurve;  // for the stages whose own curve is straight
};

// clang-format off
constexpr std::array<EnvelopeParamIds, kEnvelopeCount> kEnvelopeParams{{
    {{kParamAttack, kParamEnv1DivAttack}, {kParamDecay, kParamEnv1DivDecay}, {kParamRelease, kParamEnv1DivRelease},
     kParamSustain, kParamEnv1Delay, kParamEnv1Hold,
     kParamEnv1KeyTrack, kParamEnv1TrigMode, kParamEnv1Sync, kParamEnv1Repeat,
     ValueControl::Env1CurveA, ValueControl::Env1CurveD, ValueControl::Env1CurveR, ValueControl::Env1Curve},
    {{kParamEnv2Attack, kParamEnv2DivAttack}, {kParamEnv2Decay, kParamEnv2DivDecay},
     {kParamEnv2Release, kParamEnv2DivRelease}, kParamEnv2Sustain, kParamEnv2Delay, kParamEnv2Hold,
     kParamEnv2KeyTrack, kParamEnv2TrigMode, kParamEnv2Sync, kParamEnv2Repeat,
     ValueControl::Env2CurveA, ValueControl::Env2CurveD, ValueControl::Env2CurveR, std::nullopt},
    {{kParamEnv3Attack, kParamEnv3DivAttack}, {kParamEnv3Decay, kParamEnv3DivDecay},
     {kParamEnv3Release, kParamEnv3DivRelease}, kParamEnv3Sustain, kParamEnv3Delay, kParamEnv3Hold,
     kParamEnv3KeyTrack, kParamEnv3TrigMode, kParamEnv3Sync, kParamEnv3Repeat,
     ValueControl::Env3CurveA, ValueControl::Env3CurveD, ValueControl::Env3CurveR, std::nullopt},
}};
// clang-format on

float inRange(const TimeParams& ids, double seconds) {
    return static_cast<float>(clampToParamRange(ids.seconds, seconds));
}

float syncedEnvTime(const VoiceBlockContext& context, const TimeParams& ids) {
    // A host that reports no usable tempo gets 120 bpm, where a division of one beat lasts 0.5 s.
    const double bpm = context.inputs.transport.bpm > 1.0 ? context.inputs.transport.bpm : 120.0;
    return inRange(ids, 60.0 / bpm * kSyncDivisions[context.params.choice(ids.division, kSyncDivisionCount - 1)].beats);
}

// A modulation of 1 multiplies a time by the ratio of its longest setting to its shortest.
float applyEnvStageMod(const TimeParams& ids, float seconds, float modulation) {
    if (modulation == 0.0f) return seconds;
    const ParamSpec& spec = paramSpecs[ids.seconds];
    // If the longest setting were 10000 times the shortest, a modulation of 0.5 would multiply the
    // time by 100 and one of -0.5 would divide it by 100, within the range.
    return inRange(ids, seconds * std::pow(static_cast<float>(spec.max / spec.min), modulation));
}

float stageTime(const VoiceBlockContext& context, const TimeParams& ids, bool synced, float modulation) {
    const float seconds = synced ? syncedEnvTime(context, ids) : context.params.voiceParamValue(ids.seconds);
    return applyEnvStageMod(ids, seconds, modulation);
}

// Full tracking halves the times with each octave above middle C.
float keyTimeFactor(float amount, float key) {
    // At an amount of 1, key 72 gives 0.5 and key 48 gives 2; at 0.5, key 72 gives about 0.71.
    return amount == 0.0f ? 1.0f : std::exp2((60.0f - key) * amount / 12.0f);
}

}  // namespace

void VoiceEnvelope::render(const VoiceBlockContext& context, int number, const EnvelopeDrive& drive, Block64& out) {
    const EnvelopeParamIds& ids = kEnvelopeParams[number];
    const VoiceParams& params = context.params;
    const float sampleRate = context.rates.sampleRate;
    const bool synced = params.isOn(ids.sync);

    // Only the times before key tracking are smoothed. The factor below therefore acts at once and
    // does not build up in the stored times.
    const Times times = smoothTimes(context, {stageTime(context, ids.attack, synced, drive.mods.attack),
                                              stageTime(context, ids.decay, synced, drive.mods.decay),
                                              stageTime(context, ids.release, synced, drive.mods.release)});
    const float factor = keyTimeFactor(params.voiceParamValue(ids.keyTrack), drive.key) * drive.timeFactor;
    const auto curve = [&](ValueControl stage) {
        const float own = drive.controls[stage];
        // A curve of exactly 0 counts as not set. Just the first envelope has a shared curve to
        // fall back on; the others stay straight.
        return own == 0.0f && ids.fallbackCurve ? drive.controls[*ids.fallbackCurve] : own;
    };

    // The factor can push a time out of range again, hence the second clamp.
    EnvelopeParams settings{.attack = inRange(ids.attack, times.attack * factor),
                            .decay = inRange(ids.decay, times.decay * factor),
                            .sustain = clamp01(params.voiceParamValue(ids.sustain) + drive.mods.sustain),
                            .release = inRange(ids.release, times.release * factor),
                            .attackCurve = curve(ids.attackCurve),
                            .decayCurve = curve(ids.decayCurve),
                            .releaseCurve = curve(ids.releaseCurve),
                            .delaySamples = saturateCast<int>(params.voiceParamValue(ids.delay) * sampleRate + 0.5f),
                            .holdSamples = saturateCast<int>(params.voiceParamValue(ids.hold) * sampleRate + 0.5f),
                            .triggerMode = params.choice(ids.triggerMode, TriggerMode::Loop)};
    // Keeps a loop with a tiny decay from restarting its attack at a rate that would be heard as a
    // tone.
    if (settings.triggerMode == TriggerMode::Loop) settings.decay = std::max(settings.decay, kMinLoopDecaySeconds);

    const TransportInputs& transport = context.inputs.transport;
    // Passing -1 while the transport stands still makes a synced repeat count freely from the
    // note, as there is no moving song position to align it to.
    repeatPeriod(settings, params.voiceParamRead(ids.repeat), synced, transport.bpm, sampleRate,
                 transport.playing ? transport.songPosition : -1);

    const EnvelopeModel model = context.inputs.play.segmentEnvelopes ? EnvelopeModel::Segments : EnvelopeModel::OnePole;
    envelope_.renderEnvelopeBlock(out, model, drive.gate, settings, context.note.start, sampleRate);
}

bool VoiceEnvelope::hasEnded(const PlayInputs& play) const {
    // A one-pole release aims below 0 by a tenth of the sustain level. With sustain at 0 it has
    // nothing to aim past and only creeps towards 0, so the voice counts as ended below 1e-5,
    // which is -100 dB. The segment model has to reach its idle stage.
    return envelope_.isOff() || (!play.segmentEnvelopes && envelope_.isReleasing() && display().level < 1e-5f);
}

// A new note takes its times as they are; later changes glide.
VoiceEnvelope::Times VoiceEnvelope::smoothTimes(const VoiceBlockContext& context, Times times) {
    if (times_ && !context.note.starts()) {
        const float step = context.rates.envelopeTimes;
        // The stored times are the smoothed ones, so the glide goes on from block to block: with a
        // step of 0.1, a change from 1 s to 2 s gives 1.1 s, then 1.19 s.
        times = {blend(times_->attack, times.attack, step), blend(times_->decay, times.decay, step),
                 blend(times_->release, times.release, step)};
    }
    times_ = times;
    return times;
}

}  // namespace virela

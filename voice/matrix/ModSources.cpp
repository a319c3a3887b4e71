/*
 * Supplies the value of each modulation source for one voice. Note sources are smoothed toward
 * goals, while LFOs and lanes become straight ramps from the previous block's value to this one's,
 * taken from the voice's own copy if it is active and from the shared one otherwise. The key and
 * random values have to be latched before the note sources are rendered, and the LFOs and lane
 * rendered before block() or heldValue() reads them.
 */
#include "voice/matrix/ModSources.h"

#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Random.h"
#include "dsp/Smoother.h"
#include "voice/matrix/ModDisplay.h"

namespace virela {
namespace {

constexpr double kMiddleCHz = 261.6255653;
// The key source reaches its limit five octaves from middle C: key 90 lies 2.5 octaves above and
// gives 0.5.
constexpr float kKeySourceOctaves = 5.0f;

constexpr std::optional<NoteSource> noteSourceOf(ModSource source) {
    switch (source) {
        case ModSource::Velocity: return NoteSource::Velocity;
        case ModSource::Pressure: return NoteSource::Pressure;
        case ModSource::Slide: return NoteSource::Slide;
        case ModSource::Key: return NoteSource::Key;
        case ModSource::Random: return NoteSource::Random;
        default: return std::nullopt;
    }
}

float octavesFromMiddleC(const BlockInputs& inputs, int key) {
    // Without a tuning an octave is 12 keys. With one, the distance comes from the key's real
    // frequency, so the `keys` pointer must be valid whenever the tuning is active.
    if (!inputs.tuning.active) return static_cast<float>(key - 60) / 12.0f;
    const double hertz = inputs.tuning.keys->keyToFrequency(key, inputs.play.keyChannels[key]);
    return static_cast<float>(std::log2(hertz / kMiddleCHz));
}

}  // namespace

bool isModSourceActive(const BlockInputs& inputs, ModSource source) {
    if (source == ModSource::Pressure || source == ModSource::Slide) return inputs.play.expressionOn;
    if (!isStepSource(source)) return source != ModSource::None;
    const auto [laneIndex, step] = laneStepOfSource(source);
    const LaneInputs& lane = inputs.modulation.lanes[laneIndex];
    // A negative current step means that the lane has no position, so none of its step sources can
    // produce a value.
    return lane.now.step >= 0 && step < lane.length && lane.steps[step] > 0.0f;
}

void ModSources::latchNoteSources(const VoiceBlockContext& context, int key, std::uint32_t noteNumber) {
    key_ = std::clamp(octavesFromMiddleC(context.inputs, key) / kKeySourceOctaves, -1.0f, 1.0f);
    const auto voice = static_cast<std::uint32_t>(context.voiceIndex);
    // The value depends only on the voice and note number, so it stays fixed for the note and the
    // same pair gives it again.
    random_ = bipolarFromBits(lowbias32(voice * 0x85EBCA6Bu - noteNumber * 0x61C88647u + 0x052A1D0Bu));
}

void ModSources::renderVoiceLfos(const VoiceBlockContext& context, FreeStartCounters& freeStarts) {
    // Both LFOs draw from one counter, so their order decides which start each gets. If both
    // restart in the Free mode, the first takes 0.618 and the second 0.236 from a fresh counter.
    // The lane's own counter leaves that sequence undisturbed.
    for (int i = 0; i < kLfoCount; ++i) lfos_[i].render(context, context.inputs.modulation.lfos[i], freeStarts.lfos);
    lane_.render(context, freeStarts.lane);
}

void ModSources::renderNoteSources(const VoiceBlockContext& context, float velocity, const ExpressionBlocks& expression,
                                   SourceBlocks* blocks) {
    const bool expressive = context.inputs.play.expressionOn;
    const EnumArray<NoteSource, float> goals{{velocity, expressive ? clamp01(expression.pressure) : 0.0f,
                                              expressive ? std::clamp(expression.slide, -1.0f, 1.0f) : 0.0f, key_,
                                              random_}};
    // With no blocks to fill, the smoothers still jump to their goals, so a later rendered block
    // doesn't glide up from old values.
    if (!blocks) {
        smoothed_ = goals;
        return;
    }

    for (const NoteSource source : kAll<NoteSource>) {
        Block64& block = blocks->note[source];
        Smoother smoother{smoothed_[source], context.rates.matrix};
        smoother.process(block, goals[source]);
        // A restarted note has its exact values from its first sample on. The last sample is
        // stored after this, so the next block continues from the goal.
        if (context.note.restart) std::fill(block.begin() + context.note.start, block.end(), goals[source]);
        smoothed_[source] = block.last();
    }
}

const Block64& ModSources::block(const BlockInputs& inputs, ModSource source, const SourceBlocks& blocks,
                                 Block64& scratch) const {
    if (const auto envelope = envelopeOfSource(source)) return blocks.envelopes[*envelope];
    if (const auto noteSource = noteSourceOf(source)) return blocks.note[*noteSource];
    // A source without a ramp, such as None or the modulator, reads as silence. The result may
    // refer to `scratch`, so it holds only until that block is used again.
    const auto [previous, now] = ramp(inputs, source).value_or(Ramp{0.0f, 0.0f});
    fillRamp(scratch, previous, now);
    return scratch;
}

std::optional<float> ModSources::heldValue(const VoiceBlockContext& context, ModSource source) const {
    if (source == ModSource::Velocity) return context.note.velocity;
    if (source == ModSource::Key) return key_;
    if (source == ModSource::Random) return random_;
    if (const auto values = ramp(context.inputs, source)) return values->now;
    // Envelopes, pressure, slide and the modulator have no held value, and the caller has to
    // handle the empty result.
    return std::nullopt;
}

std::optional<ModSources::Ramp> ModSources::ramp(const BlockInputs& inputs, ModSource source) const {
    const auto ofLfo = [&](int index) {
        const VoiceLfo& own = lfos_[index];
        const LfoInputs& shared = inputs.modulation.lfos[index];
        const Ramp values = own.isActive() ? Ramp{own.previous(), own.now()} : Ramp{shared.previous, shared.now};
        // Maps 0..1 to -1..1, so an LFO value of 0.75 becomes 0.5.
        return Ramp{2.0f * values.previous - 1.0f, 2.0f * values.now - 1.0f};
    };
    const auto ofLane = [&](int index, auto read) {
        const LaneInputs& shared = inputs.modulation.lanes[index];
        const bool own = index == kVoiceLane && lane_.isActive();
        return own ? Ramp{read(lane_.previous()), read(lane_.now())} : Ramp{read(shared.previous), read(shared.now)};
    };
    const auto output = [](const LanePoint& point) { return point.output; };

    switch (source) {
        case ModSource::Lfo1: return ofLfo(0);
        case ModSource::Lfo2: return ofLfo(1);
        case ModSource::Motion1: return ofLane(0, output);
        case ModSource::Motion2: return ofLane(1, output);
        default: break;
    }
    if (!isStepSource(source)) return std::nullopt;
    const LaneStep at = laneStepOfSource(source);
    // A step source carries its level only while the lane stands on that step. When the lane moves
    // from step 3 at level 0.8 to step 4, the source for step 3 ramps from 0.8 to 0 over the block
    // while the one for step 4 rises from 0.
    return ofLane(at.lane, [&](const LanePoint& point) { return point.step == at.step ? point.level : 0.0f; });
}

}  // namespace virela

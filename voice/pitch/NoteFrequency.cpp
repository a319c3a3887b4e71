/*
 * Renders a voice's frequency for one block by summing octaves relative to 440 Hz and taking one
 * exponential at the end. The octave switch becomes a number of keys, which joins the pitch before
 * either equal temperament or the tuning table turns keys into octaves. A slew then softens a
 * change of the octave switch, and pitch bend and detune come last as one constant shift. The
 * latched morph side and the slewed octave persist between blocks.
 */
#include "voice/pitch/NoteFrequency.h"

#include <cmath>
#include <limits>

#include "dsp/BlockMath.h"
#include "dsp/Smoother.h"

namespace virela {
namespace {

// Everything here adds up in octaves from this pitch, so that one exponential at the end gives the frequency.
constexpr float kConcertKey = 69.0f;
constexpr float kConcertHz = 440.0f;
constexpr float kOctavesPerSemitone = 1.0f / 12.0f;

// Asks the tuning only when the key changes.
class TunedKey {
public:
    explicit TunedKey(const KeyFrequencies& tuning) : tuning_(tuning) {}

    float octaves(int key, int channel) {
        if (key != key_) {
            key_ = key;
            // The channel is not part of the cache's key. That holds because within one block the
            // channel is either fixed by the expression or looked up from the key itself.
            const double hertz = tuning_.keyToFrequency(std::clamp(key, 0, kKeyCount - 1), channel);
            octaves_ = std::log2(static_cast<float>(hertz) / kConcertHz);
        }
        return octaves_;
    }

private:
    const KeyFrequencies& tuning_;
    // No key the callers ask for has this value, so the first request reaches the tuning.
    int key_ = std::numeric_limits<int>::min();
    float octaves_ = 0.0f;
};

void renderEqualTemperament(const Block64& pitch, float keyOffset, const ExpressionBlocks& expression,
                            Block64& octaves) {
    // Key 81 without an offset gives (81 - 69) / 12 = 1 octave, hence 880 Hz.
    for (int i = 0; i < kBlockSize; ++i) octaves[i] = (pitch[i] + (keyOffset - kConcertKey)) * kOctavesPerSemitone;
    if (expression.active) addScaled(octaves, expression.bend, kOctavesPerSemitone);
}

// A tuning has nothing between its keys, so a glide moves in steps. Only a bend in keys slides from one to the next.
void renderTuned(const VoiceBlockContext& context, const Block64& pitch, float keyOffset,
                 const ExpressionBlocks& expression, Block64& octaves) {
    const BlockInputs& inputs = context.inputs;
    const bool bendsInKeys = expression.active && (*inputs.applied)[kParamExprBendUnits] <= 0.5;
    // Two caches, because a bend between keys needs both neighbours for every sample; a single one
    // would alternate between them and ask the tuning each time.
    TunedKey below(*inputs.tuning.keys), above(*inputs.tuning.keys);

    const auto octavesAt = [&](int i) {
        const int key = std::clamp(saturateCast<int>(pitch[i] + keyOffset), 0, kKeyCount - 1);
        if (!expression.active) return below.octaves(key, inputs.play.keyChannels[key]);
        const float bend = expression.bend[i];
        if (!bendsInKeys) return below.octaves(key, expression.channel) + bend * kOctavesPerSemitone;

        // The correction below turns the cast into a floor for negative bends. A bend of -0.3
        // casts to 0, which exceeds it, so wholeKeys becomes -1 and the blend stands 0.7 of the
        // way from the key beneath to the key itself.
        int wholeKeys = saturateCast<std::int16_t>(bend);
        if (static_cast<float>(wholeKeys) > bend) --wholeKeys;
        return blend(below.octaves(key + wholeKeys, expression.channel),
                     above.octaves(key + wholeKeys + 1, expression.channel), bend - static_cast<float>(wholeKeys));
    };

    if (isConstant(pitch) && (!expression.active || isConstant(expression.bend))) return octaves.fill(octavesAt(0));
    for (int i = 0; i < kBlockSize; ++i) octaves[i] = octavesAt(i);
}

}  // namespace

void NoteFrequency::render(const VoiceBlockContext& context, const Block64& pitch, float padKeyOffset,
                           const ExpressionBlocks& expression, const KeyDeviation& deviation, Block64& hertz) {
    const BlockInputs& inputs = context.inputs;
    const float octave = octaveKeys(context);

    // The octaves are built in the output block itself, so hertz holds no frequency until the
    // exponential below.
    Block64& octaves = hertz;
    if (inputs.tuning.active)
        renderTuned(context, pitch, octave + padKeyOffset, expression, octaves);
    else
        renderEqualTemperament(pitch, octave + padKeyOffset, expression, octaves);
    if (!context.isTail()) addOctaveSlew(context, octave, octaves);

    const float bendSemitones = inputs.play.pitchBend * context.params.voiceParamValue(kParamPitchBendRange);
    const float cents = inputs.controls.driftCents[deviation.pitchClass] + deviation.detuneCents;
    // Cents are hundredths of a semitone: 50 cents without a bend shift by 0.5 / 12, about 0.042
    // octaves.
    const float shift = (bendSemitones + cents * 0.01f) * kOctavesPerSemitone;
    if (isConstant(octaves)) return hertz.fill(kConcertHz * std::exp2(octaves.first() + shift));
    octaves += shift;
    exp2Block(octaves);
    hertz *= kConcertHz;
}

float NoteFrequency::octaveKeys(const VoiceBlockContext& context) {
    const MorphInputs& morph = context.inputs.morph;
    // A tail never latches anew, so it keeps the side of its note. While the morph is inactive the
    // side stays empty, and the test repeats each block until there is one to latch.
    if (!context.isTail() && (context.note.starts() || context.freshState || !octaveSide_)) {
        octaveSide_.reset();
        if (morph.active) octaveSide_ = morph.sideB ? kSideB : kSideA;
    }

    const bool latched = morph.octaveSplit && octaveSide_ && !context.params.padStores(kParamOctave);
    const double octave = latched ? morph.octave[*octaveSide_] : context.params.voiceParamRead(kParamOctave);
    const TuningInputs& tuning = context.inputs.tuning;
    const int keysPerOctave = tuning.active ? tuning.scaleSize : 12;
    // An octave is counted in keys of the scale: one octave up is 12 keys normally, but 19 in a
    // tuning with 19 keys.
    return static_cast<float>(saturateRound(clampToParamRange(kParamOctave, octave)) * keysPerOctave);
}

void NoteFrequency::addOctaveSlew(const VoiceBlockContext& context, float targetKeys, Block64& octaves) {
    // Near enough to the target it lands exactly and adds nothing, which lets a constant block
    // stay constant and take the cheap path in render().
    if (!slewedKeys_ || context.freshState || std::abs(*slewedKeys_ - targetKeys) <= 1e-4f) {
        slewedKeys_ = targetKeys;
        return;
    }

    const bool glides = context.params.voiceParamRead(kParamGlide) > 0.001;
    Smoother slew{*slewedKeys_, glides ? context.rates.octaveSlewWithGlide : context.rates.octaveSlew};
    Block64 keys;
    slew.processSettling(keys, targetKeys);
    slewedKeys_ = slew.value;
    // The target is already in the octaves, so only the distance still to go is added. After a
    // switch from 0 to 12 keys this starts near -12, or one octave down, and shrinks towards 0.
    keys += -targetKeys;
    addScaled(octaves, keys, kOctavesPerSemitone);
}

}  // namespace virela

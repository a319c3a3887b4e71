#pragma once

#include <array>
#include <cstdint>

#include "base/EnumArray.h"
#include "dsp/Block64.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBlockContext.h"
#include "voice/lfo/VoiceLane.h"
#include "voice/lfo/VoiceLfo.h"

namespace virela {

// The three envelopes as modulation sources. ENV1 is scaled by the velocity's gain.
using EnvelopeBlocks = std::array<Block64, kEnvelopeCount>;

// The sources that belong to the note, and that glide from one note to the next.
enum class NoteSource : int { Velocity, Pressure, Slide, Key, Random, Count };

// The blocks that a voice's sources are rendered into.
struct SourceBlocks {
    EnvelopeBlocks envelopes;
    EnumArray<NoteSource, Block64> note;
};

// Counts the notes of each kind of copy that starts freely. One for all voices.
struct FreeStartCounters {
    FreeStarts lfos, lane;
};

// The modulation sources of one voice.
class ModSources {
public:
    // Fixes the key and the random value of a note that starts. `noteNumber` counts the voice's notes.
    void latchNoteSources(const VoiceBlockContext& context, int key, std::uint32_t noteNumber);

    void renderVoiceLfos(const VoiceBlockContext& context, FreeStartCounters& freeStarts);

    // Renders the note's sources, or with nothing to hear them only brings them up to date.
    void renderNoteSources(const VoiceBlockContext& context, float velocity, const ExpressionBlocks& expression,
                           SourceBlocks* blocks);

    // A source over the block. Those that move once per block are ramped into `scratch`.
    const Block64& block(const BlockInputs& inputs, ModSource source, const SourceBlocks& blocks,
                         Block64& scratch) const;

    // The value that a note takes with it as it starts; empty for a source that has none to give by then.
    std::optional<float> heldValue(const VoiceBlockContext& context, ModSource source) const;

    // From 0 to 1: the voice's own copy if it has one, else the shared LFO.
    float voiceLfoValue(const BlockInputs& inputs, int index) const {
        return lfos_[index].isActive() ? lfos_[index].now() : inputs.modulation.lfos[index].now;
    }

    const VoiceLfo& lfo(int index) const { return lfos_[index]; }
    const VoiceLane& lane() const { return lane_; }

private:
    struct Ramp {
        float previous, now;
    };

    std::optional<Ramp> ramp(const BlockInputs& inputs, ModSource source) const;

    std::array<VoiceLfo, kLfoCount> lfos_;
    VoiceLane lane_;
    float key_ = 0.0f, random_ = 0.0f;
    EnumArray<NoteSource, float> smoothed_;
};

}  // namespace virela

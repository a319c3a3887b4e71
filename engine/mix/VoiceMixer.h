#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dsp/Block64.h"
#include "dsp/Smoother.h"
#include "engine/LiveParameters.h"
#include "engine/notes/NoteInput.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBank.h"

namespace virela {

// Renders the voices that have something to play and mixes them, with the tails, into the stereo voice bus. Audio
// thread.
class VoiceMixer {
public:
    VoiceMixer(const BlockInputs& inputs, const LiveParameters& params, const NoteInput& notes, VoiceBank& voices);

    void prepare(float sampleRate);

    // Overwrites the two blocks.
    void render(Block64& left, Block64& right);

    void retireVoice(int voice);  // what it still sounds fades out as a tail
    void resetVoice(int voice);
    void silenceAll();

    // The smoothed stereo spread of this block.
    const Block64& spread() const { return spread_; }

    // The modulation of the voice that the editor follows in this block, or null.
    const VoiceModDisplay* displayedModulation() const;

    void fillFeed(FeedFrame& frame) const;

private:
    static constexpr int kIdleBlocksBeforeSleep = 5;

    struct Channel {
        float pan = 0.0f;  // in its last block, without its pad's
        float rms = 0.0f;
        int idleBlocks = kIdleBlocksBeforeSleep;
        std::uint64_t noteSeq = 0;  // the number of its latest note among those of all voices
        ExpressionFollower expression;

        // A voice that was reset sleeps at once. Running on without a note would charge its filters with whatever
        // pitch the router last had, and its next note would start with a thump.
        void sleep() {
            rms = 0.0f;
            idleBlocks = kIdleBlocksBeforeSleep;
        }
    };

    // Keeps the sum of all voices at about the same loudness whatever their number.
    struct CountGain {
        int voiceCount = 0;  // 0 until the first block, which starts without a ramp
        float current = 1.0f, target = 1.0f, step = 0.0f;

        void apply(int count, float sampleRate, Block64& left, Block64& right);
    };

    void renderVoice(int voice, Block64& left, Block64& right);
    void buildExpression(int voice, const VoiceNote& note);
    void addPanned(int voice, Block64& left, Block64& right) const;
    void offerToDisplay(int voice);

    const BlockInputs& inputs_;
    const LiveParameters& params_;
    const NoteInput& notes_;
    VoiceBank& voices_;

    float sampleRate_ = 44100.0f;
    std::array<Channel, kMaxVoices> channels_{};
    Smoother spreadSmoother_;
    Block64 spread_;
    CountGain countGain_;
    std::uint64_t noteCounter_ = 0;
    std::optional<int> displayVoice_;
    VoiceDisplay display_;
    std::uint32_t padActivity_ = 0;

    Block64 voiceOut_;
    ExpressionBlocks expressionBlocks_;
};

}  // namespace virela

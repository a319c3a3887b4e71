#pragma once

#include <array>
#include <span>

#include "dsp/Block64.h"
#include "model/UiFeed.h"
#include "voice/envelope/EnvelopeTiming.h"

namespace virela {

// The time-exact response: each stage is a curve that takes precisely its set time.
class SegmentEnvelope {
public:
    void render(Block64& out, const EnvelopeEvents& events, EnvelopeTiming& timing, const EnvelopeParams& params,
                float sampleRate);

    EnvelopeStage stage() const { return stage_; }
    EnvelopeDisplay display(float level) const;

private:
    struct Block;

    void measureStages(const EnvelopeParams& params, float sampleRate);
    void smoothSustain(Block64& out, float sustain, bool triggered, float sampleRate);
    int lengthOf(EnvelopeStage stage) const { return lengths_[static_cast<int>(stage)]; }
    void enter(EnvelopeStage stage);
    void envStageRestart(float level, float attackCurve);
    void startRelease(float level);

    // Each renders from `first` until `end` or the end of its stage, and returns the next sample to render.
    int renderStage(const Block& block, int first, int end);
    int renderDelay(const Block& block, int first, int end);
    int renderAttack(const Block& block, int first, int end);
    int renderHold(const Block& block, int first, int end);
    int renderDecay(const Block& block, int first, int end);
    int renderSustain(const Block& block, int first, int end);
    int renderRelease(const Block& block, int first, int end);

    std::span<float> renderCurve(std::span<float> room, float curve);
    bool curveEnded() const { return position_ > lengthOf(stage_); }

    EnvelopeStage stage_ = EnvelopeStage::Idle;
    int position_ = 0;  // samples into the stage
    std::array<int, static_cast<int>(EnvelopeStage::Idle) + 1> lengths_{};
    float level_ = 0.0f;  // the last output, before the de-click
    float releaseLevel_ = 0.0f;
    float sustainSmoothed_ = 0.0f;
    bool sustainReady_ = false;
};

}  // namespace virela

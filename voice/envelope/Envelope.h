#pragma once

#include "dsp/Block64.h"
#include "model/UiFeed.h"
#include "voice/envelope/EnvelopeParams.h"
#include "voice/envelope/EnvelopeTiming.h"
#include "voice/envelope/OnePoleEnvelope.h"
#include "voice/envelope/SegmentEnvelope.h"

namespace virela {

enum class EnvelopeModel { OnePole, Segments };

// One envelope of a voice. A plain value, so that a tail can copy it. Audio thread only.
class Envelope {
public:
    void reset() { *this = {}; }

    // Writes every sample of `out`. The gate is on where it is above 0; `noteStart` is a sample of this block or -1.
    // Each model keeps its own place, so a change of model goes on from where the new one last stood.
    void renderEnvelopeBlock(Block64& out, EnvelopeModel model, const Block64& gate, const EnvelopeParams& params,
                             int noteStart, float sampleRate);

    // The next three describe the end of the last block.
    bool isOff() const { return stage_ == EnvelopeStage::Idle; }
    bool isReleasing() const { return stage_ == EnvelopeStage::Release; }
    const EnvelopeDisplay& display() const { return display_; }

private:
    EnvelopeTiming timing_;
    OnePoleEnvelope onePole_;
    SegmentEnvelope segments_;
    EnvelopeStage stage_ = EnvelopeStage::Idle;
    EnvelopeDisplay display_;
};

}  // namespace virela

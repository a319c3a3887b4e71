#pragma once

#include <optional>

#include "dsp/Block64.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/control/Velocity.h"
#include "voice/filter/Lateness.h"
#include "voice/filter/LowPassGate.h"
#include "voice/matrix/ModTargets.h"

namespace virela {

struct AmplifierInputs {
    const Block64& ampEnvelope;
    int gateEnvelope;            // the number of the envelope that opens the low-pass gate
    const Block64& gateContour;  // and, unless that is the first, its block
    const Block64& frequency;
    const VoiceControls& controls;
    const ModTargets& targets;
    const ExpressionBlocks& expression;
};

// Gives a voice its loudness, through a plain gain or through the low-pass gate.
class Amplifier {
public:
    void process(const VoiceBlockContext& context, const AmplifierInputs& in, Block64& signal);

    // The rest describes the end of the last block.
    float velocityGain() const { return velocity_.velocityGain(); }
    float plainLevel() const { return velocity_.level(); }
    float level() const;
    bool isGateAtRest() const { return gate_.mix == 0.0f || gate_.level < kGateClosedLevel; }
    bool isQuiet() const { return plainLevel() < 1e-6f && gate_.level < kGateClosedLevel; }

private:
    static constexpr float kGateClosedLevel = 3e-4f;

    void bridgeSourceChange(const VoiceBlockContext& context, int source, Block64& control);
    void waitForFilters(Block64& gain, Block64& control);

    VelocityAmp velocity_;
    LowPassGateState gate_;
    FixedDelay<kFilterSectionLatency> gainLine_, controlLine_;

    std::optional<int> lastSource_;
    float lastControl_ = 0.0f;
    float heldControl_ = 0.0f;
    float heldShare_ = 0.0f;
};

}  // namespace virela

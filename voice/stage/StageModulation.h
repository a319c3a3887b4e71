#pragma once

#include <cstdint>

#include "base/EnumArray.h"
#include "dsp/Block64.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/BlockSmoother.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/matrix/ModPlan.h"
#include "voice/matrix/ModSources.h"
#include "voice/matrix/ModTargets.h"
#include "voice/stage/Sections.h"

namespace virela {

class SectionModulation;

// Everything that can move a section of one voice in this block.
struct StageSources {
    const VoiceControls& controls;
    const ModPlan& plan;
    const ModSources& voice;
    const EnvelopeBlocks& envelopes;
    const ModTargets& targets;
    std::uint64_t envelopeDrivenTargets;
    const ExpressionBlocks& expression;
};

// The sections of one voice for one block, with all their modulation applied and not clamped.
struct StageValues {
    const Block64& operator[](Section section) const { return *blocks[section]; }

    EnumArray<Section, const Block64*> blocks;
    EnumArray<Section, bool> modulated;  // by the voice, as opposed to the engine
    bool noiseRaised = false;            // the voice's modulation adds noise
    EnumArray<Section, Block64> storage;
};

// A control with what the matrix adds to it, kept within its parameter's range.
const Block64& applyModRangeBlock(const VoiceControls& controls, const ModTargets& targets, const RangedControl& ranged,
                                  Block64& scratch);

// Adds the dedicated lanes, the matrix and expression to each section, by the section's own law.
class StageModulation {
public:
    void render(const VoiceBlockContext& context, const StageSources& sources, StageValues& out);

private:
    void modulateRatio(const VoiceBlockContext& context, const StageSources& sources, SectionModulation& ratio);
    void modulate(const VoiceBlockContext& context, const StageSources& sources, Section section,
                  SectionModulation& modulation);

    EnumArray<Section, BlockSmoother> smoothers_;    // round off the corners of envelopes
    float laneRatioSnap_ = 0.0f, ratioSnap_ = 0.0f;  // factors on their way to an allowed ratio; 0 before first use
};

}  // namespace virela

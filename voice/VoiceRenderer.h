#pragma once

#include <array>
#include <optional>

#include "dsp/Block64.h"
#include "voice/Voice.h"
#include "voice/VoiceNote.h"

namespace virela {

struct VoiceLevel {
    float rms, peak;
};

// What all voices of an engine have in common while they render: the working blocks, which each voice overwrites in its
// turn, and the little that one voice leaves for another. Audio thread only.
struct VoiceWorkspace {
    struct FilterBlocks {
        Block64 cutoff, resonance, drive;
    };

    VoiceControls controls;
    SourceBlocks sources;
    ModTargets targets;
    StageValues sections;
    TimbreFactors timbre;
    NoteDeclick::Ramp declick;
    OscBlock osc;
    std::array<FilterBlocks, kFilterCount> filters;
    Block64 gate, pitch, frequency, ampEnvelope, noiseAfterFilters;
    std::optional<ModPlan> padPlan;

    std::optional<ModPlan> sharedPlan;  // made by the first voice of a block that needs it
    FreeStartCounters freeStarts;
    std::optional<float> glideOrigin;  // the pitch of the latest note
    std::array<float, kFilterCount> keyTrackOffset{};
};

// Renders one block of one voice or tail. It lives no longer than that.
class VoiceRenderer {
public:
    // A tail has no display. It needs none, because it never starts a note and only replays its matrix.
    VoiceRenderer(Voice& voice, const VoiceBlockContext& context, const VoiceNote& note,
                  const ExpressionBlocks& expression, VoiceWorkspace& work, VoiceModDisplay* display);

    VoiceLevel renderVoice(Block64& out);

private:
    void chooseKitPad();
    void choosePlan();
    void startNote();
    void delayOnset();
    void renderPitch();
    void renderEnvelopes();
    void renderMatrix();
    void modulateStages();
    void renderSource(Block64& signal);
    void filter(Block64& signal);
    void shapeAfterFilters(Block64& signal);
    void amplify(Block64& signal);
    void finishOutput(Block64& signal);
    void showModulation();
    void remember(float peak);

    FoldInputs foldInputs() const;
    float trackedKey() const { return voice_.note.keyTrackNote.value_or(note_.pitch.first()); }

    Voice& voice_;
    VoiceBlockContext context_;
    const VoiceNote& note_;
    const ExpressionBlocks& expression_;
    VoiceWorkspace& work_;
    VoiceModDisplay* display_;

    const ModPlan* plan_ = nullptr;
    const Block64* gate_ = &note_.gate;
    BlockTiming timing_;
    bool missedPad_ = false;
    bool hasNoiseAfterFilters_ = false;
};

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>

#include "base/Atomics.h"
#include "base/TripleBuffer.h"
#include "model/Lanes.h"
#include "model/Limits.h"
#include "model/Parameters.h"
#include "model/RatioLockSet.h"
#include "model/ScaleRecord.h"

namespace virela {

struct OutputMeters {
    bool hot = false;
    std::array<float, 2> peak{};
    std::array<float, 2> rms{};
};

// The page knows the stages by these numbers.
enum class EnvelopeStage : int { Delay, Attack, Hold, Decay, Sustain, Release, Idle };

struct EnvelopeDisplay {
    float level = 0.0f;
    EnvelopeStage stage = EnvelopeStage::Idle;
    float progress = 0.0f;
};

// The voice that the editor follows.
struct VoiceDisplay {
    std::array<EnvelopeDisplay, kEnvelopeCount> envelopes{};
    float note = -1.0f;
    float velocity = 0.0f;
};

// Where modulation has taken each knob.
struct KnobPositions {
    float cutoffA = 0.0f, cutoffB = 0.0f;
    float ratio = 0.0f, fold = 0.0f, fm = 0.0f, foldBias = 0.0f;
    float feedback = 0.0f, shape = 0.0f, noiseMix = 0.0f, foldCharacter = 0.0f;
};

struct ModDisplayFeed {
    struct Slot {
        bool active = false;
        float value = 0.0f;
        float holdLow = 0.0f, holdHigh = 0.0f;    // the span swept since the last refresh
        float rangeLow = 0.0f, rangeHigh = 0.0f;  // the span it can reach
    };

    int lane1Step = 0, lane2Step = 0;  // -1 for none
    float lfo1 = 0.0f, lfo2 = 0.0f, motion1 = 0.0f, motion2 = 0.0f;
    std::array<Slot, kModSlotCount> slots{};
};

struct SelectedRatios {
    std::array<double, kMaxLockRatios> ratio{};
    std::array<double, kMaxLockRatios> cents{};
    int count = 0;
    double period = 2.0;
};

// What the engine looked like at one moment.
struct FeedFrame {
    std::array<float, kMaxVoices> voiceLevels{};
    bool mtsConnected = false;
    OutputMeters output;
    std::array<float, kLfoCount> lfoValue{};
    std::array<float, kLfoCount> lfoPhase{};
    float lfoLinkPosition = -1.0f;  // -1 while the pair is not linked
    VoiceDisplay displayVoice;

    std::array<int, kLaneCount> lanePosition{};
    std::array<LaneRunMode, kLaneCount> laneRunMode{LaneRunMode::NoteTrigger, LaneRunMode::NoteTrigger,
                                                    LaneRunMode::NoteTrigger};
    int lineStep = -1;
    std::array<bool, kMorphLaneCount> laneShown{};  // both sides carry the lane, so these are its blended steps
    std::array<int, kMorphLaneCount> laneStepCount{};
    std::array<std::array<float, kMaxLaneSteps>, kMorphLaneCount> laneSteps{};

    std::array<float, kFilterCount> keyTrackOffset{};
    KnobPositions knobPositions;
    ModDisplayFeed modDisplay;
    std::uint32_t padActivity = 0;  // one bit per kit pad

    TuningInfo tuning;
    std::uint32_t tuningGeneration = 0;
    SelectedRatios selectedRatios;
    std::uint32_t selectedRatiosGeneration = 0;
};

// Carries the engine's live values to the editor. The audio thread publishes, the main thread reads, neither waits.
struct UiFeed {
    TripleBuffer<FeedFrame> frames;
    PerParam<MarkedValue<double>> hostChanges;    // normalised values set by the host or by MIDI
    PerParam<MarkedValue<double>> engineChanges;  // normalised values that the engine moved itself
};

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>

#include "base/EnumArray.h"
#include "dsp/Block64.h"
#include "dsp/Smoother.h"
#include "model/CarrierPartials.h"
#include "model/KeyFrequencies.h"
#include "model/Lanes.h"
#include "model/Limits.h"
#include "model/PatchSlot.h"
#include "model/PitchSet.h"
#include "model/RatioLockSet.h"
#include "model/SampleBuffer.h"
#include "model/TuningRatios.h"
#include "voice/filter/FilterMode.h"
#include "voice/lfo/Lfo.h"
#include "voice/matrix/ModRoute.h"

namespace virela {

// Whether an LFO or the second lane runs once for all voices or as a copy in each.
enum class VoiceRunMode : int { Shared, Retrig, Free };

// The ten parameters of the sound that modulation reaches both in the engine and in a voice.
enum class Section : int { Ratio, Fold, CutoffA, CutoffB, FoldBias, Feedback, Shape, Fm, FoldCharacter, Noise, Count };

// What a section's dedicated lane follows.
enum class SectionSource : int { Lfo1, Lfo2, Env1, Env2 };

// Smoothed sample by sample.
enum class BlockControl : int {
    Ratio,
    Fm,
    FmOverflow,  // how far the engine's modulation takes FM past the parameter's range
    Fold,
    FoldBias,
    FoldCharacter,
    Feedback,
    Shape,
    NoiseMix,
    CutoffA,
    CutoffB,
    ResonanceA,
    ResonanceB,
    DriveA,
    DriveB,
    LpgTone,  // in octaves above the note
    LpgResponse,
    LpgRing,
    Count
};

// Smoothed alike, but read once per block.
enum class ValueControl : int {
    KeyTrackA,
    KeyTrackB,
    Env1CurveA,
    Env1CurveD,
    Env1CurveR,
    Env1Curve,
    Env2CurveA,
    Env2CurveD,
    Env2CurveR,
    Env3CurveA,
    Env3CurveD,
    Env3CurveR,
    Count
};

struct SmoothedBlock {
    Block64 block;
    Smoother smoother;  // as it stands after rendering the block
};

struct ControlInputs {
    EnumArray<BlockControl, SmoothedBlock> blocks;
    EnumArray<ValueControl, Smoother> values;

    // Each section's value after the engine's modulation and before smoothing. A kit pad's own value follows it.
    EnumArray<Section, double> modulated;
    bool ratioStepsAbsolute = false;  // the first lane dictates the ratio, so voices leave it alone

    float pitchRestSemitones = 0.0f;  // the two degrees of the pitch envelope
    float pitchPeakSemitones = 0.0f;
    std::array<float, 12> driftCents{};  // by pitch class
};

struct TransportInputs {
    double bpm = 120.0;
    bool playing = false;
    std::int64_t songPosition = 0;  // in frames, at the block's start
};

struct MorphInputs {
    bool active = false;  // both sides hold a patch
    bool sideB = false;   // the fader stands at or past the middle
    bool octaveSplit = false;
    std::array<float, kSideCount> octave{};
    std::array<FilterModeMorph, kFilterCount> filterMode{};
};

struct KitInputs {
    struct Pad {
        const PatchSlot* patch = nullptr;  // empty pads point at a slot that is not valid, or at none
        int rootKey = 0;
        float level = 1.0f;
        float pan = 0.0f;
    };

    bool on = false;
    int baseKey = 36;
    std::array<Pad, kKitPadCount> pads{};
};

struct TuningInputs {
    bool active = false;  // a scale or a tuning master, rather than equal temperament
    int scaleSize = 12;
    bool ratioLocked = false;
    std::array<bool, kFilterCount> filterLock{};  // already picked by the morph side

    // None of these is null.
    const KeyFrequencies* keys = nullptr;
    const RatioLockSet* lockSet = nullptr;
    const PitchSet* pitchSet = nullptr;
    const PitchGrid* pitchGrid = nullptr;
    const CarrierPartials* carrierPartials = nullptr;
    const TuningRatios* ratios = nullptr;

    bool locksRatio() const { return ratioLocked && lockSet->count > 0; }
};

struct PlayInputs {
    float pitchBend = 0.0f;  // -1..1
    bool smoothGlide = false;
    bool expressionOn = false;
    bool segmentEnvelopes = false;                     // the time-exact envelope model rather than the one-pole one
    std::array<std::int8_t, kKeyCount> keyChannels{};  // the channel on which each key is held, or kAnyChannel
};

struct LfoInputs {
    bool enabled = true;
    float now = 0.0f, previous = 0.0f;  // 0..1, at the end of this block and of the last
    const Lfo* shared = nullptr;        // the engine's LFO after this block's tick

    // What the voices' own copies run by.
    VoiceRunMode voiceMode = VoiceRunMode::Shared;
    float rateHz = 1.0f;
    LfoSettings settings;
};

// Where a motion lane stands at the end of a block.
struct LanePoint {
    int step = -1;        // -1 for none
    float output = 0.0f;  // -1..1, and 0 on a step that is off
    float level = 0.0f;   // the step's own value, 0..1
};

struct LaneInputs {
    LanePoint now, previous;
    int length = 0;
    std::array<float, kMaxLaneSteps> steps{};  // blended while the lane morphs; 0 for a step that is off
};

// A tied step on its way to the next one.
struct TieGlide {
    bool active = false;
    float from = 0.5f, to = 0.5f, current = 0.5f;
    std::int64_t length = 0, elapsed = 0;  // in frames
};

// What the voices' own copies of the second lane run by.
struct VoiceLaneInputs {
    VoiceRunMode voiceMode = VoiceRunMode::Shared;  // Shared also while the lane does not run
    int startOffset = 0;                            // its delay, in steps
    double rate = 1.0;                              // steps per second
    double position = 0.0;                          // the shared lane's step plus its phase
    TieGlide glide;                                 // the shared lane's
    std::array<bool, kMaxLaneSteps> ties{};         // picked by the morph side
};

struct FrontLane {
    SectionSource source = SectionSource::Lfo1;
    SectionSource previousSource = SectionSource::Lfo1;
    float fadeAtBlockStart = 1.0f, fade = 1.0f;  // from the previous source to the current one
    float value = 0.0f;                          // the share of the LFOs
};

// The parts of a slot that the per-voice matrix leaves to others.
struct SlotTakeOver {
    bool globalLfo = false;     // the engine applies the whole slot
    bool offsetOnly = false;    // the engine applies its offset
    bool motion2Cable = false;  // it goes through a `LaneCable`
    bool motion2Live = false;   // and does so on the current morph side
};

// The sum of the slots that lead the second lane to one target.
struct LaneCable {
    bool on = false;
    double amount = 0.0, offset = 0.0;
};

inline constexpr int kLaneCableCount = static_cast<int>(LaneTarget::Morph);

struct ModulationInputs {
    ModRoutes routes;  // as the applied parameters give them
    std::array<SlotTakeOver, kModSlotCount> takeOver{};
    std::array<LaneCable, kLaneCableCount> cables{};  // by `LaneTarget`
    std::array<LfoInputs, kLfoCount> lfos{};
    std::array<LaneInputs, kMorphLaneCount> lanes{};
    VoiceLaneInputs voiceLane;
    EnumArray<Section, FrontLane> frontLanes;
};

// Everything that the voices of one block share. The engine fills it on the audio thread before the first voice
// renders, and voices only read it.
struct BlockInputs {
    const ParamValues* applied = &paramDefaults;
    std::uint32_t loadEpoch = 0;  // changes when a load replaces the sound, so that voices jump rather than slide
    TransportInputs transport;
    PlayInputs play;
    MorphInputs morph;
    KitInputs kit;
    TuningInputs tuning;
    ControlInputs controls;
    ModulationInputs modulation;
    const SampleBuffer* sample = nullptr;  // null while none is loaded
};

}  // namespace virela

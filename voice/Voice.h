#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dsp/DcBlocker.h"
#include "osc/NoiseAndClick.h"
#include "voice/ExpressionBlocks.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/KeyDeviation.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/control/RatioDrift.h"
#include "voice/control/Velocity.h"
#include "voice/control/VoiceEnvelope.h"
#include "voice/filter/FilterSection.h"
#include "voice/filter/Lateness.h"
#include "voice/matrix/ModMatrix.h"
#include "voice/matrix/ModSources.h"
#include "voice/matrix/StageSlots.h"
#include "voice/path/Amplifier.h"
#include "voice/path/Fades.h"
#include "voice/path/FoldStage.h"
#include "voice/path/Hiss.h"
#include "voice/path/OscillatorStage.h"
#include "voice/path/OutputStage.h"
#include "voice/pitch/NoteFrequency.h"
#include "voice/pitch/PitchOffset.h"
#include "voice/pitch/SmoothGlide.h"
#include "voice/stage/LaneCables.h"
#include "voice/stage/StageModulation.h"

namespace virela {

// All that one voice keeps from block to block. A plain value, so that a tail is simply a copy. Audio thread only.
struct Voice {
    struct Note {
        float velocity = 1.0f;              // after the velocity curve
        std::optional<float> keyTrackNote;  // the pitch while its key was last held
        KeyDeviation deviation;
        KitPadPlayer kit;
        StageMods stageMods{};
    };

    struct Pitch {
        SmoothGlide glide;
        NoteFrequency frequency;
        PitchOffset offset;
    };

    struct Modulation {
        std::array<VoiceEnvelope, kEnvelopeCount> envelopes;
        ModSources sources;
        ModMatrix matrix;
        LaneCables cables;
        StageModulation stages;
        RatioDrift drift;
        VelocityTimbre timbre;
    };

    struct Path {
        OscillatorStage oscillator;
        NoteDeclick declick;
        DcBlocker oscillatorDc;
        Hiss hiss;
        NoiseAndClickState noise;
        FilterSectionState filters;
        DcBlocker filterDc;
        FixedDelay<kFilterSectionLatency> lateNoise;  // noise after the filters, as late as what went through them
        bool noiseWaits = false;                      // `lateNoise` still holds some
        Amplifier amplifier;
        OutputStage output;
        RetriggerFade retriggerFade;
    };

    // How its last block went, for the next block, for a tail and for the editor.
    struct LastBlock {
        bool gateOpen = false;
        int noteStart = kNoSample;
        float pitch = 0.0f;  // in keys
        float frequencyHz = 0.0f;
        float peak = 0.0f;
        std::optional<FrozenExpression> expression;
        std::array<bool, kEnvelopeCount> ranEnvelope{};
        std::uint32_t loadEpoch = 0;
    };

    // Back to silence.
    void reset();

    // Scans a block's gate and judges what a note that starts in it will find.
    NoteEvents noteEvents(const Block64& gate) const;

    // Loud enough that taking it away would be heard.
    bool isSounding() const;

    Note note;
    Pitch pitch;
    Modulation modulation;
    Path path;
    FoldStage fold;
    LastBlock last;
    std::uint32_t noteCount = 0;  // outlives a reset, so that random values do not repeat
};

}  // namespace virela

#pragma once

#include "dsp/Block64.h"
#include "voice/VoiceBlockContext.h"
#include "voice/filter/Lateness.h"

namespace virela {

// The gains of a switch that fades over one block.
Block64 blockFade(float from, float to);

// Opens the oscillator as a note starts. A voice that still sounds is first closed, which gives the oscillator a
// moment of silence in which to restart its phase.
class NoteDeclick {
public:
    struct Ramp {
        bool running = false;  // else the gains are all 1, and not written
        int restartSample = kNoSample;
        Block64 gains;
    };

    void render(const VoiceBlockContext& context, Ramp& out);
    float gain() const { return raisedCosine(position_); }

private:
    float position_ = 1.0f;
    bool falling_ = false;
};

// Brings a retriggered voice back in behind its filters, while its tail fades out. The fade waits as long as the
// filters hold the sound back: what they still hold of the old note when a tail takes it belongs to the tail, and the
// voice stays silent until its new note comes through.
class RetriggerFade {
public:
    void process(const VoiceBlockContext& context, Block64& signal);

private:
    float startPosition(const NoteEvents& note, const Block64& signal) const;
    void fade(Block64& positions, int begin, int end, float step);

    float position_ = 1.0f;
    FixedDelay<kFilterSectionLatency> cut_;  // 1 - gain, as late as the filters leave the sound
    bool cutting_ = false;                   // some of `cut_` is not 0
};

}  // namespace virela

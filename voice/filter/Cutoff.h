#pragma once

#include "model/RatioLockSet.h"
#include "voice/filter/FilterMode.h"

namespace virela {

// The factor by which a note's pitch moves the cutoff, for an amount in -1..1.
float keyTrackFactor(float amount, float pitchHz);

// The octave of an allowed ratio of the pitch that lies nearest to the cutoff.
float lockCutoffToScale(float cutoffHz, float pitchHz, const RatioLockSet& allowed);

// Glides a locked cutoff from one allowed frequency to the next. Audio thread only.
class CutoffLock {
public:
    void release() { on_ = false; }
    void render(float lockedHz, bool snap, float sampleRate, Block64& cutoffHz);

private:
    float currentHz_ = 0.0f, targetHz_ = 0.0f;
    bool on_ = false;
};

// The factor on the state-variable filter's cutoff that voices its low-pass and high-pass modes.
Block64 filterCutoffComp(FilterMode mode, const Block64& cutoffHz);

// The same for a locked filter: as the damping falls, it comes to put the resonant peak on the cutoff.
Block64 filterBandwidthComp(FilterMode mode, const Block64& cutoffHz, const Block64& damping, float sampleRate);

}  // namespace virela

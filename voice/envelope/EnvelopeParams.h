#pragma once

#include <cstdint>

namespace virela {

enum class TriggerMode { Gate, OneShot, Loop };

enum class RepeatMode { Off, Free, Aligned };

// The settings of one envelope for one block, with modulation and key tracking already applied.
struct EnvelopeParams {
    float attack = 0.001f;  // seconds
    float decay = 0.001f;
    float sustain = 1.0f;  // 0..1
    float release = 0.001f;
    float attackCurve = 0.0f;  // -1..1
    float decayCurve = 0.0f;
    float releaseCurve = 0.0f;
    int delaySamples = 0;
    int holdSamples = 0;
    TriggerMode triggerMode = TriggerMode::Gate;

    // Filled by `repeatPeriod`.
    RepeatMode repeatMode = RepeatMode::Off;
    float repeatSamples = 0.0f;  // the period of a free repeat
    int repeatStart = -1;        // the sample of this block at which an aligned repeat fires, if any

    bool loops() const { return triggerMode == TriggerMode::Loop && repeatMode == RepeatMode::Off; }
};

// Sets the repeat fields from the repeat knob (0..1, 0 is off). `songPosition` is the sample at which this block starts
// on the host's timeline, or negative while the transport stands still.
void repeatPeriod(EnvelopeParams& params, double rate, bool synced, double bpm, double sampleRate,
                  std::int64_t songPosition);

}  // namespace virela

#pragma once

#include "dsp/HalfBand.h"

namespace virela {

// The drive after a filter: a lopsided algebraic clipper at twice the sample rate. Audio thread only.
struct SoftClipState {
    Upsampler<15> toDoubleRate;
    Decimator<15, DecimateAt::First> fromDoubleRate;
    float presence = 1.0f;  // of the stage in the output: fades the stage in when the drive leaves 0, and out again
    bool running = false;
};

// While the stage is heard, all of the filter's output goes through its half-bands, clipped or not, so that the
// clipped and the clean signal stay in line. Whole samples, as for the saturating state-variable filter.
inline constexpr float kDriveLatency = 7.0f;  // samples

// How the stage comes in: in the first half of its fade the clean signal slides back until it is in line with the
// stage, in the second half the stage takes over. It leaves the same way backwards. At a note it is in or out at once.
struct DrivePresence {
    bool late = false, staged = false, whole = false;  // at some sample, at some sample, at every sample
    Block64 lateness;  // of the output, as a share of the stage's; kept only while the stage fades
    Block64 share;     // of the stage in the output; the same

    Block64 latency() const;  // in samples
};
void settleDrivePresence(SoftClipState& state, const Block64& drive, float rampStep, bool startsNote,
                         DrivePresence& presence);

void applyFilterDrive(SoftClipState& state, const Block64& drive, const DrivePresence& presence, Block64& signal);

}  // namespace virela

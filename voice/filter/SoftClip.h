#pragma once

#include "dsp/HalfBand.h"

namespace virela {

// The drive after a filter: a lopsided algebraic clipper at twice the sample rate. Audio thread only.
struct SoftClipState {
    Upsampler<15> toDoubleRate;
    Decimator<15, DecimateAt::Second> fromDoubleRate;
    float presence = 1.0f;  // of the stage in the output: fades the stage in when the drive leaves 0, and out again
    bool running = false;
};

// While the stage is heard, all of the filter's output goes through its half-bands, clipped or not, so that the
// clipped and the clean signal stay in line.
inline constexpr float kDriveLatency = 6.5f;  // samples

// How much of the stage the output takes at each sample. At a note the stage is in or out at once.
struct DrivePresence {
    Block64 share;
    bool heard;  // at some sample of the block
};
DrivePresence settleDrivePresence(SoftClipState& state, const Block64& drive, float rampStep, bool startsNote);

void applyFilterDrive(SoftClipState& state, const Block64& drive, const DrivePresence& presence, Block64& signal);

}  // namespace virela

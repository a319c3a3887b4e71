#pragma once

#include "dsp/HalfBand.h"
#include "voice/filter/Lateness.h"

namespace virela {

// The drive after a filter: a lopsided algebraic clipper at twice the sample rate. Audio thread only.
struct SoftClipState {
    Upsampler<15> toDoubleRate;
    Decimator<15, DecimateAt::First> fromDoubleRate;
    FixedDelay<kDriveLatency> clean;  // the filter's output, as late as the stage leaves it
    float presence = 1.0f;            // of the stage: fades it in when the drive leaves 0, and out again
    bool running = false;
};

// How much of the stage is heard. It comes in and goes out as a crossfade with the clean signal, which always waits
// for it, so that neither its coming nor its going moves the sound in time, and the clean signal keeps its top. At a
// note the stage is in or out at once.
struct DrivePresence {
    bool staged = false, whole = false;  // at some sample, at every sample
    Block64 share;                       // of the stage in the output
};
void settleDrivePresence(SoftClipState& state, const Block64& drive, float rampStep, bool startsNote,
                         DrivePresence& presence);

void applyFilterDrive(SoftClipState& state, const Block64& drive, const DrivePresence& presence, Block64& signal);

}  // namespace virela

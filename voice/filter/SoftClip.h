#pragma once

#include "dsp/HalfBand.h"

namespace virela {

// The drive after a filter: a lopsided algebraic clipper at twice the sample rate. Audio thread only.
struct SoftClipState {
    Upsampler<15> toDoubleRate;
    Decimator<15, DecimateAt::Second> fromDoubleRate;
    float ramp = 1.0f;  // fades the clipper in when the drive leaves 0
};

void applyFilterDrive(SoftClipState& state, const Block64& drive, float rampStep, Block64& signal);

}  // namespace virela

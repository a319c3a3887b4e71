#pragma once

#include "dsp/HalfBand.h"
#include "voice/filter/FilterMode.h"
#include "voice/filter/SampleRun.h"

namespace virela {

// The trapezoidal state-variable filter, in a plain and a saturating form. Audio thread only.

struct SvfIntegrators {
    float band = 0.0f, low = 0.0f;
};

// The saturating form runs at four times the sample rate.
struct SvfState {
    Upsampler<15> toDoubleRate, toQuadRate;
    SvfIntegrators integrators;
    Decimator<15, DecimateAt::First> fromQuadRate;  // which leaves the form late by whole samples
    Decimator<15, DecimateAt::Second> fromDoubleRate;
};

struct SvfControls {
    const Block64& gain;     // of the integrators: the tangent of pi times the cutoff in cycles per step
    const Block64& damping;  // 1 / Q
    const ModeBlend& modes;
};

void renderSvf(SvfIntegrators& state, const SvfControls& controls, SampleRun run, const Block64& in, Block64& out);

// What drives each integrator passes through a tanh curve, which `drive` steepens as it goes from 0 to 1, and the
// low integrator takes an even share of the band's that adds even harmonics. Small signals pass as through the plain
// form.
void renderSvf4x(SvfState& state, const SvfControls& controls, const Block64& drive, SampleRun run, const Block64& in,
                 Block64& out);

}  // namespace virela

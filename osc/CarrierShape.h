#pragma once

#include <array>
#include <optional>

#include "dsp/Block64.h"
#include "model/CarrierPartials.h"

namespace virela {

// The partials of the Carrier shape run freely across notes.
struct CarrierPhasors {
    std::array<double, kMaxCarrierPartials> phase{};  // cycles
    bool ready = false;
};

// One block of the unmodulated partials as a complex signal, which phase modulation then turns as a whole.
struct CarrierSum {
    Block64 real, imaginary;
    bool audible = false;  // some partial lies below the band limit

    // Where the first partial stands before the block, in cycles, if it is the note's fundamental.
    std::optional<float> fundamentalPhase;
};

// `increment` is the note's, in cycles per sample. With `voiceShape` the spectrum tilts to that shape value.
CarrierSum sumCarrierPartials(CarrierPhasors& phasors, const CarrierPartials& partials, float increment,
                              std::optional<float> voiceShape);

}  // namespace virela

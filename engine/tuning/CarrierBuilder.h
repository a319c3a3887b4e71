#pragma once

#include "engine/tuning/TuningTables.h"
#include "model/CarrierPartials.h"

namespace virela {

// Keeps the partials of the Carrier shape on the tuning's pitches. Audio thread.
class CarrierBuilder {
public:
    CarrierBuilder();

    // The tuning or the picked degrees have changed.
    void invalidate() { ratiosStale_ = true; }

    // Once per block while the shape is in use. A higher shape value makes the partials fall off more slowly.
    void updateCarrierShape(const KeyTuning& keys, const DegreeSelection& selection, float shape);

    const CarrierPartials& partials() const { return partials_; }

private:
    void buildRatios(const KeyTuning& keys, const DegreeSelection& selection);
    void buildAmplitudes(float shape);
    void glideAmplitudes();

    CarrierPartials partials_;
    int targetCount_ = 0;
    bool ratiosStale_ = true;
};

}  // namespace virela

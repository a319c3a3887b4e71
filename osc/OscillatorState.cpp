/*
 * Builds both shared table sets up front, since their first use allocates and computes too much
 * for the audio thread.
 */
#include "osc/OscillatorState.h"

#include "osc/FoldSpectrum.h"
#include "osc/WarpShape.h"

namespace virela {

void prepareOscillatorTables() {
    bandLimitedTables();
    sharedShapeTables();
}

}  // namespace virela

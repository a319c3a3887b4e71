#include "voice/filter/FilterSection.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/History.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// On the way to parallel, the first half moves the signals and the second half lines up their latencies.
constexpr int kRouteHalf = 256;
constexpr int kParallel = 2 * kRouteHalf;

float meanOf(const Block64& block) {
    Float4 sum(0.0f);
    for (int i = 0; i < kBlockSize; i += kLanes) sum += load(&block[i]);
    return xsimd::hadd(sum) / kBlockSize;
}

// Gives the position at each sample, in halves of the way.
Block64 moveRoute(int& position, int direction) {
    Block64 halves;
    for (int i = 0; i < kBlockSize; ++i)
        halves[i] = clampTo(static_cast<float>(position + direction * (i + 1)) / kRouteHalf, 0.0f, 2.0f);
    position = std::clamp(position + direction * kBlockSize, 0, kParallel);
    return halves;
}

void runSideBySide(FilterPass& a, FilterPass& b, const Block64& route, const LatencyHistory& history, Block64& signal) {
    const auto fade = [](Float4 position) { return fastRaisedCosine(clampTo(position, 0.0f, 1.0f)); };
    const Block64 mix = mapBlock(fade, route);
    Block64 lateness = mapBlock([&](Float4 ofA, Float4 ofB, Float4 at) { return (ofA - ofB) * fade(at - 1.0f); },
                                a.latency(), b.latency(), route);

    // The earlier filter waits for the later one.
    Block64 throughA = signal, throughB = signal;
    if (peakOf(lateness) > 0.0f) {
        throughB = delayBy(lateness, history, signal);
        throughA = delayBy(lateness *= -1.0f, history, signal);
    }

    a.process(throughA);
    throughB = mapBlock(blend<Float4>, throughA, throughB, mix);
    b.process(throughB);
    signal = mapBlock([](Float4 ofA, Float4 ofB, Float4 amount) { return blend(ofB, ofA, 0.5f * amount); }, throughA,
                      throughB, mix);
}

}  // namespace

float FilterSectionState::ringing() const {
    float sum = 0.0f;
    for (const FilterState& filter : filters) sum += std::abs(filter.plain.band) + std::abs(filter.plain.low);
    return sum;
}

std::array<float, kFilterCount> renderFilters(FilterSectionState& state, const FilterSectionInputs& in,
                                              Block64& signal) {
    const FilterNote note{in.timing, meanOf(in.frequency), in.allowedRatios, in.freshState};
    FilterPass a(state.filters[0], in.filters[0], note);
    FilterPass b(state.filters[1], in.filters[1], note);

    const LatencyHistory history = state.inputHistory;
    appendToHistory(state.inputHistory, signal.samples);
    if (in.timing.startsNote()) state.routePosition = in.parallel ? kParallel : 0;

    if (in.parallel || state.routePosition > 0) {
        const int direction = in.timing.isTail() ? 0 : in.parallel ? 1 : -1;
        runSideBySide(a, b, moveRoute(state.routePosition, direction), history, signal);
    } else {
        a.process(signal);
        b.process(signal);
    }
    return {a.keyTrackOffset(), b.keyTrackOffset()};
}

}  // namespace virela

#include "voice/filter/FilterSection.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/History.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// On the way to parallel, the first half lines up the latencies of what is not heard yet and the second half moves the
// signals, so that nothing is ever heard beside a later copy of itself.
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

// B hears A's output and the input as late as that, and the sum hears A's output as late as B makes it: the paths are
// as late as the serial one all the way.
void runSideBySide(FilterPass& a, FilterPass& b, const Block64& route, const LatencyHistory& inputHistory,
                   LatencyHistory& outputHistoryA, Block64& signal) {
    const auto fade = [](Float4 position) { return fastRaisedCosine(clampTo(position, 0.0f, 1.0f)); };
    const Block64 mix = mapBlock([&](Float4 at) { return fade(at - 1.0f); }, route);
    const Block64 lateA = mapBlock([&](Float4 late, Float4 at) { return late * fade(at); }, a.latency(), route);
    const Block64 lateB = mapBlock([&](Float4 late, Float4 at) { return late * fade(at); }, b.latency(), route);

    Block64 throughA = signal;
    a.process(throughA);
    const Block64 input = peakOf(lateA) > 0.0f ? delayBy(lateA, inputHistory, signal) : signal;
    Block64 throughB = mapBlock(blend<Float4>, throughA, input, mix);
    b.process(throughB);
    const Block64 heardA = peakOf(lateB) > 0.0f ? delayBy(lateB, outputHistoryA, throughA) : throughA;
    appendToHistory(outputHistoryA, throughA.samples);
    signal = mapBlock([](Float4 ofA, Float4 ofB, Float4 amount) { return blend(ofB, ofA, 0.5f * amount); }, heardA,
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
        runSideBySide(a, b, moveRoute(state.routePosition, direction), history, state.outputHistoryA, signal);
    } else {
        a.process(signal);
        appendToHistory(state.outputHistoryA, signal.samples);
        b.process(signal);
    }
    return {a.keyTrackOffset(), b.keyTrackOffset()};
}

}  // namespace virela

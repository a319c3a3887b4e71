#include "voice/filter/FilterSection.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"
#include "dsp/Math.h"
#include "dsp/VectorMath.h"

namespace virela {
namespace {

// The route crossfades between paths that are always in line.
constexpr int kParallel = 256;

float meanOf(const Block64& block) {
    Float4 sum(0.0f);
    for (int i = 0; i < kBlockSize; i += kLanes) sum += load(&block[i]);
    return xsimd::hadd(sum) / kBlockSize;
}

// Gives the share of the parallel sum at each sample.
Block64 moveRoute(int& position, int direction) {
    Block64 mix;
    for (int i = 0; i < kBlockSize; ++i)
        mix[i] = clampTo(static_cast<float>(position + direction * (i + 1)) / kParallel, 0.0f, 1.0f);
    position = std::clamp(position + direction * kBlockSize, 0, kParallel);
    raisedCosineBlock(mix);
    return mix;
}

// B hears what A leaves, or the input as late, so its controls wait as long. At a note the settings apply at once.
struct LateInputsB {
    LateInputsB(FilterSectionState::LateControls& late, const FilterInputs& given, bool startsNote) {
        if (startsNote) {
            late.cutoff.fill(given.cutoffHz.first());
            late.resonance.fill(given.resonance.first());
            late.drive.fill(given.drive.first());
        }
        cutoff = late.cutoff.process(given.cutoffHz);
        resonance = late.resonance.process(given.resonance);
        drive = late.drive.process(given.drive);
        if (given.saturationMod || late.saturationHeld) {
            saturation = late.saturation.process(given.saturationMod ? *given.saturationMod : Block64{});
            late.saturationHeld = given.saturationMod != nullptr;
            saturationMod = &saturation;
        }
    }

    Block64 cutoff, resonance, drive, saturation;
    const Block64* saturationMod = nullptr;
};

}  // namespace

float FilterSectionState::ringing() const { return filters[0].ringing() + filters[1].ringing(); }

// B hears A's output, or the input as late as A leaves it, and the parallel sum hears A's output as late as B leaves
// it: every path is as late as the serial one.
std::array<float, kFilterCount> renderFilters(FilterSectionState& state, const FilterSectionInputs& in,
                                              Block64& signal) {
    const FilterNote note{in.timing, meanOf(in.frequency), in.allowedRatios, in.freshState};
    const FilterInputs& givenB = in.filters[1];
    const LateInputsB late(state.lateB, givenB, in.timing.startsNote());
    const FilterInputs inputsB{.code = givenB.code,
                               .cutoffHz = late.cutoff,
                               .resonance = late.resonance,
                               .drive = late.drive,
                               .saturation = givenB.saturation,
                               .saturationMod = late.saturationMod,
                               .keyTrack = givenB.keyTrack,
                               .locked = givenB.locked,
                               .modeMorph = givenB.modeMorph};
    FilterPass a(state.filters[0], in.filters[0], note);
    FilterPass b(state.filters[1], inputsB, note);

    if (in.timing.startsNote()) state.routePosition = in.parallel ? kParallel : 0;
    const Block64 input = state.input.process(signal);
    a.process(signal);
    const Block64 heardA = state.outputA.process(signal);

    if (in.parallel || state.routePosition > 0) {
        const int direction = in.timing.isTail() ? 0 : in.parallel ? 1 : -1;
        const Block64 mix = moveRoute(state.routePosition, direction);
        Block64 throughB = mapBlock(blend<Float4>, signal, input, mix);
        b.process(throughB);
        signal = mapBlock([](Float4 ofA, Float4 ofB, Float4 amount) { return blend(ofB, ofA, 0.5f * amount); }, heardA,
                          throughB, mix);
    } else {
        b.process(signal);
    }
    return {a.keyTrackOffset(), b.keyTrackOffset()};
}

}  // namespace virela

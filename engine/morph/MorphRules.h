#pragma once

#include <array>
#include <utility>

#include "model/PatchSlot.h"

namespace virela {

using SidePair = std::array<PatchSlot, kSideCount>;

constexpr bool bothValid(const SidePair& sides) { return sides[kSideA].valid && sides[kSideB].valid; }

constexpr bool bothCarry(const SidePair& sides, int param) {
    return bothValid(sides) && sides[kSideA].present[param] && sides[kSideB].present[param];
}

constexpr int sideAt(double position) { return position < 0.5 ? kSideA : kSideB; }
constexpr int otherSide(int side) { return kSideB - side; }

// One parameter between its two sides. Continuous parameters follow the smoothed position, while discrete ones switch
// with the fader itself.
double morphValue(int index, double a, double b, double position, double switchPosition);

// New ends for a continuous parameter, so that the morph gives `wanted` at a position strictly between them. Both ends
// move alike until one meets the parameter's range.
std::pair<double, double> solveMorphEndpoints(int index, double a, double b, double position, double wanted);

bool patchFieldEquals(const PatchSlot& a, const PatchSlot& b, int field);

// The slot as the engine may play it: pinned parameters at their defaults, and every number finite and in range.
PatchSlot playableSlot(PatchSlot slot);

}  // namespace virela

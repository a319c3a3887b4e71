/*
 * Rolls a line pattern from a seed and a density, and applies single-step edits to an existing
 * one. Generation takes all its numbers from one random stream in a fixed order: root pick,
 * pitches, roots, then the cells of every density row. Adding, dropping or moving a draw therefore
 * changes everything after it.
 */
#include "model/LinePattern.h"

#include <algorithm>
#include <cmath>

#include "base/Saturate.h"
#include "dsp/Random.h"

namespace virela {
namespace {

constexpr std::uint64_t kLineStream = 0x98929C8B >> 1;

void drawCells(std::array<std::uint8_t, LinePattern::kSteps>& row, int density, Pcg32& random) {
    const double x = density / 60.0;
    const double firstStateChance = std::floor(std::pow(x, 1.2) * 70.0 + 10.0) / 100.0;
    const double secondStateChance = std::floor(x * 85.0 + 5.0) / 100.0;
    const double levelChance = std::floor(x * 20.0 + 10.0) / 100.0;
    const double flagChance = std::floor(x * 20.0 + 30.0) / 100.0;
    // The top 24 bits of a draw become a fraction from 0 up to but not including 1. Each call uses
    // up one draw, whatever the outcome.
    const auto hit = [&](double chance) { return (random.next() >> 8) * 0x1p-24 < chance ? 1 : 0; };

    for (int step = 0; step < LinePattern::kSteps; ++step) {
        int state = hit(firstStateChance);
        state += hit(secondStateChance);
        int level = hit(levelChance);
        level += hit(levelChance);
        const int flag = hit(flagChance);
        // The first step must sound, so its state is redrawn as 1 or 2. The two earlier draws are
        // still spent, and this one is extra.
        if (step == 0) state = 1 + hit(0.5);
        row[step] = static_cast<std::uint8_t>(state + 4 * level + 16 * flag);
    }
}

}  // namespace

LinePattern LineGenerator::generate(std::uint32_t seed, int density) {
    LinePattern pattern;
    pattern.seed = seed;
    pattern.rollDensity = static_cast<std::uint8_t>(std::clamp(density, 1, LinePattern::kDensities));

    Pcg32 random(seed, kLineStream);
    pattern.rootPick = static_cast<std::uint8_t>(random.next() >> 24);
    for (std::uint16_t& pitch : pattern.pitch) pitch = static_cast<std::uint16_t>(random.next() >> 16);
    // The top six bits pick a step 0..63. A step may be picked twice, so there can be fewer roots
    // than draws.
    for (int i = 0; i < pattern.rollDensity; ++i) pattern.root[random.next() >> 26] = 1;
    for (int row = 0; row < LinePattern::kDensities; ++row) drawCells(pattern.cells[row], row + 1, random);
    return pattern;
}

bool applyLineStepValue(LinePattern& pattern, double packedEdit) {
    if (!pattern.exists() || !isWholeNumberIn(packedEdit, 0.0, 0x1p26 - 1.0)) return false;
    const auto bits = saturateCast<std::uint32_t>(packedEdit);
    const int step = static_cast<int>(bits & 63u);
    const unsigned cell = (bits >> 6) & 31u;
    const unsigned candidate = (bits >> 11) & 127u;
    const unsigned candidates = bits >> 18;
    // Zero candidates also fails here, since no candidate is below it, which keeps the division
    // below from dividing by zero.
    if (!LinePattern::isValidCell(cell, step) || candidates > 128 || candidate >= candidates) return false;

    for (auto& row : pattern.cells) row[step] = static_cast<std::uint8_t>(cell);
    // The middle of the candidate's share, so that it survives a slightly different number of candidates.
    pattern.pitch[step] = static_cast<std::uint16_t>((2 * candidate + 1) * 65536u / (2 * candidates));
    // For candidate 2 of 5, the pitch just stored is 5 * 65536 / 10 = 32768.
    pattern.root[step] = 0;
    return true;
}

}  // namespace virela

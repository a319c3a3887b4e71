#pragma once

#include <array>
#include <cstdint>

namespace virela {

// A seeded melodic pattern, with one table of steps for every density.
struct LinePattern {
    static constexpr int kSteps = 64;
    static constexpr int kDensities = 64;

    std::array<std::uint16_t, kSteps> pitch{};  // in 65536ths of the candidate pitches
    std::array<std::uint8_t, kSteps> root{};    // 0 or 1
    std::array<std::array<std::uint8_t, kSteps>, kDensities> cells{};
    std::uint8_t rootPick = 0;
    std::uint8_t rollDensity = 0;  // 0 means that there is no pattern
    std::uint32_t seed = 0;

    bool exists() const { return rollDensity != 0; }

    // A cell packs a state 0..2 (bits 0-1), a level 0..2 (bits 2-3) and a flag (bit 4). The first step always sounds.
    static constexpr bool isValidCell(unsigned cell, int step) {
        const unsigned state = cell & 3u;
        return cell <= 31 && state <= 2 && ((cell >> 2) & 3u) <= 2 && (step != 0 || state != 0);
    }

    bool operator==(const LinePattern&) const = default;
};

struct LineGenerator {
    // Presets may store only the seed and the density, so the procedure must never change.
    static LinePattern generate(std::uint32_t seed, int density);
};

// Applies one step edit as the page packs it. An invalid edit changes nothing and gives false.
bool applyLineStepValue(LinePattern& pattern, double packedEdit);

}  // namespace virela

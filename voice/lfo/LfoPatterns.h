#pragma once

#include <array>
#include <cstdint>

#include "model/LfoShape.h"

namespace virela {

// In the order of the pattern parameters.
enum class LfoPattern { Bloom, Spiral, Pulse, Scatter, Breathe, Tavro, Orbit, Tide, Fern, Corona };

// The built-in patterns. All are functions of the phase alone but Scatter, whose random points are the state here.
class LfoPatterns {
public:
    static constexpr std::uint32_t kDefaultSeed = 12345;

    explicit LfoPatterns(std::uint32_t seed = kDefaultSeed) : seed_(seed) {}

    // 0..1 for a phase of 0..1.
    float patternValue(LfoPattern pattern, float phase);

private:
    float scatter(float phase);

    std::uint32_t seed_;
    std::array<float, 4> points_{};
    int segment_ = -1;  // negative while the points have to be drawn afresh
};

// Moves the peaks of the uneven patterns onto the beats, for an LFO that follows the song position.
float warpPhase(LfoPattern pattern, float phase);

// A drawn shape of at least two points at a phase of 0..1.
float lfoShapeValue(const LfoShape& shape, float phase);

}  // namespace virela

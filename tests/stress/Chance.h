#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

namespace virela::test {

// Seeded choices that lean towards the edges.
class Chance {
public:
    explicit Chance(std::uint32_t seed) : random_(seed) {}

    int below(std::size_t count) { return static_cast<int>(random_() % count); }
    bool oneIn(int count) { return below(count) == 0; }
    double fraction() { return random_() / 4294967296.0; }
    const auto& among(const auto& items) { return items[below(std::size(items))]; }

    // From 0 to 1, and often at one of the ends.
    double knob() { return oneIn(4) ? below(2) : fraction(); }

    // Mostly the given value, but now and then one that nobody should send.
    double spoil(double value) {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        constexpr double kSpoilt[] = {NAN, kInfinity, -kInfinity, 1e300, -1e300, 1e30, 1e9, 1e-300, 0.0, -1.0};
        return oneIn(40) ? among(kSpoilt) : value;
    }

private:
    std::mt19937 random_;
};

}  // namespace virela::test

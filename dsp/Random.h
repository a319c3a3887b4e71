#pragma once

#include <bit>
#include <cstdint>

namespace virela {

// Spreads neighbouring integers over all 32 bits.
constexpr std::uint32_t lowbias32(std::uint32_t x) {
    x = (x ^ (x >> 16)) * 0x7FEB352Du;
    x = (x ^ (x >> 15)) * 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Maps random bits evenly onto -1..1.
constexpr float bipolarFromBits(std::uint32_t bits) { return static_cast<float>(bits) * 0x1p-31f - 1.0f; }

// The cheap generator behind noise and drift. Its state is never 0 once seeded.
struct Xorshift32 {
    std::uint32_t state = 0;

    constexpr void seedIfUnused(std::uint32_t key) {
        if (state == 0) state = lowbias32(key) | 1u;
    }

    constexpr std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    constexpr float nextBipolar() { return bipolarFromBits(next()); }
};

// The PCG32 generator (XSH-RR), for draws that must be repeatable from a seed.
class Pcg32 {
public:
    constexpr Pcg32(std::uint64_t seed, std::uint64_t stream)
        : increment_(stream << 1 | 1u), state_((seed + increment_) * kMultiplier + increment_) {}

    constexpr std::uint32_t next() {
        const std::uint64_t old = state_;
        state_ = old * kMultiplier + increment_;
        return std::rotr(static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27), static_cast<int>(old >> 59));
    }

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005u;
    std::uint64_t increment_;
    std::uint64_t state_;
};

}  // namespace virela

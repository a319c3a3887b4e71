/*
 * Holds 64 samples by value and gives them sample-by-sample arithmetic, so that signals and
 * controls are mixed and scaled with the same operators. The compound operators change a block in
 * place and return it, and the binary ones work through them on a copy. Indexing has no range
 * check, so callers must keep to 0..63.
 */
#pragma once

#include <array>

namespace virela {

inline constexpr int kBlockSize = 64;

// The unit of all signal and control processing: one engine block of one channel.
struct alignas(16) Block64 {
    // The braces set a new block to zero, so a sum can be gathered in it without a `clear` first.
    std::array<float, kBlockSize> samples{};

    static Block64 filled(float value) {
        Block64 block;
        block.fill(value);
        return block;
    }

    float& operator[](int i) { return samples[i]; }
    const float& operator[](int i) const { return samples[i]; }
    float* data() { return samples.data(); }
    const float* data() const { return samples.data(); }
    auto begin() { return samples.begin(); }
    auto begin() const { return samples.begin(); }
    auto end() { return samples.end(); }
    auto end() const { return samples.end(); }
    float first() const { return samples.front(); }
    float last() const { return samples.back(); }

    void fill(float value) { samples.fill(value); }
    void clear() { fill(0.0f); }

    Block64& operator+=(const Block64& other) {
        for (int i = 0; i < kBlockSize; ++i) samples[i] += other[i];
        return *this;
    }
    Block64& operator*=(const Block64& other) {
        for (int i = 0; i < kBlockSize; ++i) samples[i] *= other[i];
        return *this;
    }
    Block64& operator+=(float offset) {
        for (float& sample : samples) sample += offset;
        return *this;
    }
    Block64& operator*=(float gain) {
        for (float& sample : samples) sample *= gain;
        return *this;
    }
};

// `a` arrives by value and serves as the result, so neither operand changes.
inline Block64 operator+(Block64 a, const Block64& b) { return a += b; }
inline Block64 operator*(Block64 a, const Block64& b) { return a *= b; }

// How far sample i has come on a ramp that ends with the block.
constexpr float rampFraction(int i) { return static_cast<float>(i + 1) * (1.0f / kBlockSize); }

}  // namespace virela

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace virela {

// Keeps the latest samples of a stream, oldest first.
template <std::size_t Length>
void appendToHistory(std::array<float, Length>& history, std::span<const float> samples) {
    if (samples.size() >= Length) {
        std::ranges::copy(samples.last<Length>(), history.begin());
    } else {
        const auto keptEnd = std::shift_left(history.begin(), history.end(), std::ssize(samples));
        std::ranges::copy(samples, keptEnd);
    }
}

// Delays a stream by the length of its history. `out` must not overlap `in`.
template <std::size_t Length>
void delayThrough(std::array<float, Length>& history, std::span<const float> in, float* out) {
    const std::size_t fromHistory = std::min(Length, in.size());
    std::copy_n(history.begin(), fromHistory, out);
    std::copy_n(in.begin(), in.size() - fromHistory, out + fromHistory);
    appendToHistory(history, in);
}

}  // namespace virela

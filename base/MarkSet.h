#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

namespace virela {

// Many marks packed into words, so that a block finds the few raised ones without visiting each. Any thread may raise
// or take them; what was written before a raise is visible after the take.
template <int Count>
class MarkSet {
public:
    void raise(int index) { wordOf(index).fetch_or(bitOf(index)); }
    void clear(int index) { take(index); }
    bool isRaised(int index) const { return (words_[index / kWordBits].load() & bitOf(index)) != 0; }
    bool take(int index) { return isRaised(index) && (wordOf(index).fetch_and(~bitOf(index)) & bitOf(index)) != 0; }

    bool any() const {
        return std::ranges::any_of(words_, [](const Word& word) { return word.load() != 0; });
    }

    void clearAll() {
        for (Word& word : words_) word.store(0);
    }

    // Visits the raised marks in rising order. One that is raised again during its visit waits for the next call.
    template <typename Visit>
    void takeEach(Visit&& visit) {
        for (int w = 0; w < kWords; ++w) {
            if (words_[w].load() == 0) continue;
            for (std::uint64_t bits = words_[w].exchange(0); bits != 0; bits &= bits - 1)
                visit(w * kWordBits + std::countr_zero(bits));
        }
    }

private:
    using Word = std::atomic<std::uint64_t>;
    static constexpr int kWordBits = 64;
    static constexpr int kWords = (Count + kWordBits - 1) / kWordBits;

    static std::uint64_t bitOf(int index) { return std::uint64_t{1} << (index % kWordBits); }
    Word& wordOf(int index) { return words_[index / kWordBits]; }

    std::array<Word, kWords> words_{};
};

}  // namespace virela

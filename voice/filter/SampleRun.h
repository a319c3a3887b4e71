#pragma once

#include <span>

#include "dsp/Block64.h"

namespace virela {

// The samples of a block from `begin` up to, but without, `end`.
struct SampleRun {
    int begin = 0, end = kBlockSize;

    int size() const { return end - begin; }
    auto of(auto& block) const { return std::span(block.data() + begin, block.data() + end); }
};

// Visits each stretch of the block whose values pass the test. A stage that switches on or off within a block runs
// over those, and its state rests in between.
inline void forEachRun(const Block64& values, auto test, auto visit) {
    int passing = 0;
    for (const float value : values) passing += test(value) ? 1 : 0;
    if (passing == kBlockSize) return visit(SampleRun{});

    for (int i = 0; passing > 0; ++i) {
        if (!test(values[i])) continue;
        const int begin = i;
        while (i < kBlockSize && test(values[i])) ++i;
        visit(SampleRun{begin, i});
        passing -= i - begin;
    }
}

}  // namespace virela

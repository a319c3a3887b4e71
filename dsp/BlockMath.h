#pragma once

#include <algorithm>

#include "dsp/Block64.h"

namespace virela {

bool isConstant(const Block64& block);
float peakOf(const Block64& block);
float rmsOf(const Block64& block);

// These replace each sample by the function's value there, to about single precision.
void exp2Block(Block64& block);
void log2Block(Block64& block);
void raisedCosineBlock(Block64& positions);  // exactly 0 at 0 and 1 at 1

inline void clampBlock(Block64& block, float low, float high) {
    for (float& sample : block) sample = std::min(std::max(sample, low), high);
}

inline void addScaled(Block64& sum, const Block64& term, float scale) {
    for (int i = 0; i < kBlockSize; ++i) sum[i] += term[i] * scale;
}

inline void setScaled(Block64& out, const Block64& in, float scale, float offset = 0.0f) {
    for (int i = 0; i < kBlockSize; ++i) out[i] = in[i] * scale + offset;
}

// A straight line that leaves `from` behind and reaches `to` at the last sample.
inline void fillRamp(Block64& out, float from, float to) {
    for (int i = 0; i < kBlockSize; ++i) out[i] = from + (to - from) * rampFraction(i);
}

}  // namespace virela

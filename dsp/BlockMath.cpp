/*
 * Measures and reshapes whole blocks as 16 vectors of four samples.
 */
#include "dsp/BlockMath.h"

#include "dsp/VectorMath.h"

namespace virela {

bool isConstant(const Block64& block) {
    // Comparing the ends first lets a ramp leave early. NaN differs even from itself, so a block
    // that holds one never counts as constant.
    if (block.first() != block.last()) return false;
    const Float4 first(block.first());
    auto differs = load(block.data()) != first;
    for (int i = kLanes; i < kBlockSize; i += kLanes) differs = differs | (load(&block[i]) != first);
    return !xsimd::any(differs);
}

float peakOf(const Block64& block) {
    Float4 peaks(0.0f);
    // `maxOf` gives its second argument where the first is NaN, so in this order a NaN sample
    // leaves the peak as it was.
    for (int i = 0; i < kBlockSize; i += kLanes) peaks = maxOf(absOf(load(&block[i])), peaks);
    return highestLane(peaks);
}

float rmsOf(const Block64& block) {
    Float4 sums(0.0f);
    for (int i = 0; i < kBlockSize; i += kLanes) sums += load(&block[i]) * load(&block[i]);
    return sqrtOf(xsimd::hadd(sums) / kBlockSize);
}

void exp2Block(Block64& block) {
    block = mapBlock([](Float4 x) { return fastExp2(x); }, block);
}

void log2Block(Block64& block) {
    block = mapBlock([](Float4 x) { return fastLog2(x); }, block);
}

void raisedCosineBlock(Block64& positions) { positions = mapBlock(fastRaisedCosine<Float4>, positions); }

}  // namespace virela

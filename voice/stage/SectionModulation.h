#pragma once

#include "dsp/Block64.h"
#include "dsp/BlockMath.h"
#include "voice/stage/Sections.h"

namespace virela {

// Gathers what moves one section in one block: a factor for a section in octaves, a term for the others. Until
// something arrives the block is not even cleared.
class SectionModulation {
public:
    SectionModulation(const SectionSpec& spec, Block64& storage) : spec_(spec), block_(storage) {}

    bool isPresent() const { return present_; }

    Block64& block() {
        if (!present_) block_.fill(neutral());
        present_ = true;
        return block_;
    }

    // Takes in a modulation whose unit is the section's span, or nothing for null.
    void add(const Block64* modulation) {
        if (!modulation) return;
        if (spec_.inOctaves)
            block() *= through(*modulation, 1.0f);
        else
            addScaled(block(), *modulation, spec_.span);
    }

    // A modulation of some depth as a factor or a term.
    Block64 through(const Block64& modulation, float depth) const {
        Block64 result = modulation;
        result *= depth * spec_.span;
        if (spec_.inOctaves) exp2Block(result);
        return result;
    }

    float neutral() const { return spec_.inOctaves ? 1.0f : 0.0f; }

private:
    const SectionSpec& spec_;
    Block64& block_;
    bool present_ = false;
};

}  // namespace virela

#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "dsp/Block64.h"
#include "model/Modulation.h"
#include "osc/FoldInputs.h"

namespace virela {

// Visits the numbers of the set bits, lowest first.
template <typename Visit>
void forEachBit(std::uint64_t bits, Visit visit) {
    for (; bits != 0; bits &= bits - 1) visit(std::countr_zero(bits));
}

constexpr std::uint64_t bitOf(ModTarget target) { return std::uint64_t{1} << indexOf(target); }

// The limit, either way, on what all slots together add to a target.
inline constexpr float kMaxModulation = 4.0f;

struct ModulatorTarget {
    ModTarget target;
    Block64 ModulatorAmounts::*amounts;
};

// The targets that the oscillator's modulator can move at audio rate.
inline constexpr std::array<ModulatorTarget, 3> kModulatorTargets{
    {{ModTarget::Fold, &ModulatorAmounts::fold},
     {ModTarget::FoldBias, &ModulatorAmounts::bias},
     {ModTarget::FoldCharacter, &ModulatorAmounts::character}}};

// What modulation adds to each target of one voice in one block. A block is cleared only when something first writes
// to it, so unused targets cost nothing.
class ModTargets {
public:
    void clear() {
        written_ = 0;
        modulatorRouted_ = false;
    }

    // Null for a target that nothing modulates.
    const Block64* find(ModTarget target) const {
        return written_ & bitOf(target) ? &blocks_[indexOf(target)] : nullptr;
    }
    std::uint64_t written() const { return written_; }

    Block64& sum(ModTarget target) {
        Block64& block = blocks_[indexOf(target)];
        if (!(written_ & bitOf(target))) block.clear();
        written_ |= bitOf(target);
        return block;
    }

    void drop(std::uint64_t targets) { written_ &= ~targets; }

    // How much of the modulator reaches each of its targets. Null while it reaches none.
    const ModulatorAmounts* modulatorAmounts() const { return modulatorRouted_ ? &modulatorAmounts_ : nullptr; }

    Block64& sumModulatorAmounts(const ModulatorTarget& target) {
        if (!modulatorRouted_) modulatorAmounts_ = {};
        modulatorRouted_ = true;
        return modulatorAmounts_.*target.amounts;
    }

private:
    std::array<Block64, kModTargetCount> blocks_;
    ModulatorAmounts modulatorAmounts_;
    std::uint64_t written_ = 0;
    bool modulatorRouted_ = false;
};

}  // namespace virela

#pragma once

#include <cstdint>

#include "base/EnumArray.h"
#include "dsp/Smoother.h"
#include "voice/VoiceBlockContext.h"

namespace virela {

inline constexpr int kNoPad = -1;

// The pad that a key triggers, or none when it lies outside the kit or its pad is empty.
int kitPadOfKey(const KitInputs& kit, float key);

// The patch of a pad, or null for none and outside kit mode.
const PatchSlot* kitPadPatch(const KitInputs& kit, int pad);

// The smoothed parameters of one voice for one block: the engine's, unless its kit pad has values of its own.
struct VoiceControls {
    const Block64& operator[](BlockControl control) const { return *blocks[control]; }
    float operator[](ValueControl control) const { return values[control]; }

    EnumArray<BlockControl, const Block64*> blocks;
    EnumArray<ValueControl, float> values;
    EnumArray<BlockControl, Block64> padBlocks;  // written only where `blocks` points here
};

// Keeps a voice's kit pad, and smooths the parameters that the pad overrides.
class KitPadPlayer {
public:
    int pad() const { return pad_; }
    void setPad(int pad) { pad_ = pad; }

    // How many keys the pad is transposed by, so that it sounds at its root key.
    float keyOffset(const KitInputs& kit) const;

    // A voice whose `level` is too low to be heard takes a new pad's values at once.
    void renderControls(const VoiceBlockContext& context, float level, VoiceControls& out);

private:
    struct OwnSmoother {
        Smoother smoother;
        bool inUse = false;

        Smoother& takeOver(const Smoother& shared, float target, bool jump);
    };

    void overrideBlocks(const VoiceBlockContext& context, bool jump, VoiceControls& out);
    void overrideValues(const VoiceBlockContext& context, bool jump, VoiceControls& out);

    int pad_ = kNoPad;
    int lastPad_ = kNoPad;
    EnumArray<BlockControl, OwnSmoother> blockSmoothers_;
    EnumArray<ValueControl, OwnSmoother> valueSmoothers_;
};

}  // namespace virela

#pragma once

#include <array>
#include <optional>

#include "voice/BlockInputs.h"
#include "voice/matrix/ModRoute.h"

namespace virela {

// What one slot did to one voice in a block.
struct ModSlotDisplay {
    float start = 0.0f, end = 0.0f;  // at the block's first and last sample
    ModRange range;
    float amount = 0.0f, offset = 0.0f;
    bool active = false;
    bool fromModulator = false;
};

// What a slot gave an envelope stage as the note started.
struct StageSlotDisplay {
    float value = 0.0f;
    ModRange range;
    bool active = false;
};

// The modulation of one voice, as the editor shows it.
struct VoiceModDisplay {
    struct OwnLfo {
        float value, phase;  // both 0..1
    };

    bool slotsCurrent = false;  // the matrix ran for this voice in this block; else `slots` and the swing are stale
    std::array<ModSlotDisplay, kModSlotCount> slots{};
    ModRange modulatorSwing;
    std::array<StageSlotDisplay, kModSlotCount> stageSlots{};
    std::array<std::optional<OwnLfo>, kLfoCount> lfos{};  // empty where the voice follows the shared one
    std::optional<LanePoint> lane;                        // likewise for the second lane
};

// Whether the source can produce values at present.
bool isModSourceActive(const BlockInputs& inputs, ModSource source);

}  // namespace virela

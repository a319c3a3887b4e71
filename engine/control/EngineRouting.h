#pragma once

#include <array>
#include <optional>

#include "base/EnumArray.h"
#include "voice/BlockInputs.h"

namespace virela {

// What the engine does for one slot of the matrix, as far as the editor has to know.
struct SlotEngineDisplay {
    bool ratioSteps = false;  // the slot lets the first lane set the ratio
    bool wholeApplied = false;
    bool offsetApplied = false;
    float value = 0.0f;
};

// The share of the modulation matrix that is the same for every voice, and is therefore applied once per block.
struct EngineRouting {
    EnumArray<Section, std::optional<float>> globalMod;  // empty where no slot contributes
    double ratioStepsAmount = 0.0;
    std::array<SlotEngineDisplay, kModSlotCount> slots{};
};

// Decides who applies each slot, tells the voices through `takeOver` and `cables`, and sums the engine's share.
EngineRouting classifySlots(ModulationInputs& modulation, bool sideB);

}  // namespace virela

#pragma once

#include <array>
#include <optional>

#include "engine/control/GlobalModulation.h"
#include "model/UiFeed.h"
#include "voice/BlockInputs.h"
#include "voice/matrix/ModDisplay.h"

namespace virela {

// Gathers what the editor shows of the modulation: for each slot where it stands, how far it can reach and how far it
// has swept since the editor last looked. Audio thread.
class ModDisplay {
public:
    ModDisplay(const BlockInputs& inputs, const GlobalModulation& modulation)
        : inputs_(inputs), modulation_(modulation) {}

    // After the voices of each block, with the voice that the editor follows if there is one.
    void updateModSlotDisplay(const VoiceModDisplay* voice);

    // Starts the swept spans anew. Where the followed voice runs its own LFO or lane, it also puts that voice's
    // playhead in place of the shared one, which the frame must already hold.
    void copyModDisplay(FeedFrame& frame);

private:
    using Slot = ModDisplayFeed::Slot;

    void updateSources(const VoiceModDisplay* voice);
    Slot readSlot(int slot, const VoiceModDisplay* voice) const;
    Slot engineRoute(int slot) const;
    Slot sharedSource(const ModRoute& route) const;
    bool isEngineRoute(int slot) const;
    bool isEngineLevel(ModSource source) const;
    bool isLaneShared() const { return inputs_.modulation.voiceLane.voiceMode == VoiceRunMode::Shared; }
    void hold(int slot, Slot now);

    const BlockInputs& inputs_;
    const GlobalModulation& modulation_;

    ModDisplayFeed feed_;
    std::array<bool, kModSlotCount> holdRunning_{};
    std::array<std::optional<float>, kLfoCount> ownLfoPhase_{};
};

}  // namespace virela

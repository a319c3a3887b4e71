#pragma once

#include <array>
#include <cstdint>

#include "voice/VoiceBlockContext.h"
#include "voice/matrix/ModDisplay.h"
#include "voice/matrix/ModPlan.h"
#include "voice/matrix/ModSources.h"
#include "voice/matrix/ModTargets.h"

namespace virela {

// The modulation matrix of one voice. A slot never jumps from one route to another: the old one fades out first.
class ModMatrix {
public:
    struct Sources {
        const ModSources& voice;
        const SourceBlocks& blocks;
    };

    // Whether any slot is live or still fading.
    bool hasWork(const ModPlan& plan) const { return (plan.liveSlots | latchedSlots_) != 0; }

    // Adds every slot to its target, and notes in `display` what each one did.
    void evaluateModMatrix(const VoiceBlockContext& context, const ModPlan& plan, const Sources& sources,
                           ModTargets& targets, VoiceModDisplay& display);

    // For a tail: repeats where the last evaluation ended, except that the shares of the envelopes go on moving.
    void replay(const EnvelopeBlocks& envelopes, ModTargets& targets) const;

    // One bit for each target that an envelope feeds.
    std::uint64_t envelopeDrivenTargets() const { return envelopeDriven_; }

private:
    struct Slot {
        ModSource source = ModSource::None;
        ModTarget target = ModTarget::None;
        float amount = 0.0f;
        float depth = 0.0f;  // how far another slot's modulation of the amount has faded in
        float offset = 0.0f;

        bool isSilent() const { return amount == 0.0f && depth == 0.0f && offset == 0.0f; }
        bool carries(const ModRoute& route) const { return source == route.source && target == route.target; }
    };

    struct FrozenTarget {
        float steady = 0.0f;  // the last value without the envelopes' shares
        std::array<float, kEnvelopeCount> envelopeAmounts{};
    };

    struct Pass;

    void latchRoutes(const ModPlan& plan, bool restart);
    void evaluateModSlot(Pass& pass, int index, const Block64* amountModulation);
    void freeze(const EnvelopeBlocks& envelopes, ModTargets& targets);

    std::array<Slot, kVoiceSlotCount> slots_{};
    std::uint32_t latchedSlots_ = 0;
    std::uint64_t envelopeDriven_ = 0;

    std::array<FrozenTarget, kModTargetCount> frozen_{};
    std::uint64_t frozenTargets_ = 0;
    std::array<float, kModulatorTargets.size()> frozenModulatorAmounts_{};
};

}  // namespace virela

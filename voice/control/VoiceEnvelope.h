#pragma once

#include <array>
#include <optional>

#include "dsp/Block64.h"
#include "model/UiFeed.h"
#include "voice/VoiceBlockContext.h"
#include "voice/control/KitPadPlayer.h"
#include "voice/envelope/Envelope.h"

namespace virela {

// The matrix's modulation of one envelope, held since the note started.
struct EnvelopeStageMods {
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
};

// What an envelope takes from its voice besides the parameters.
struct EnvelopeDrive {
    const Block64& gate;
    const EnumArray<ValueControl, float>& controls;
    const EnvelopeStageMods& mods;
    float key;
    float timeFactor = 1.0f;
};

// One envelope of a voice, together with the work of turning the parameters into its settings.
class VoiceEnvelope {
public:
    // `number` says whose parameters to read: 0 for ENV1, and so on.
    void render(const VoiceBlockContext& context, int number, const EnvelopeDrive& drive, Block64& out);

    // Off, or so far into a one-pole release that it may as well be.
    bool hasEnded(const PlayInputs& play) const;
    bool isOff() const { return envelope_.isOff(); }
    const EnvelopeDisplay& display() const { return envelope_.display(); }

private:
    struct Times {
        float attack, decay, release;  // seconds
    };

    Times smoothTimes(const VoiceBlockContext& context, Times times);

    Envelope envelope_;
    std::optional<Times> times_;
};

}  // namespace virela

#pragma once

#include <cstdint>

#include "voice/VoiceBlockContext.h"
#include "voice/lfo/Lfo.h"

namespace virela {

// Hands out starting points for notes in the Free mode. Golden-ratio steps keep any run of them well spread.
class FreeStarts {
public:
    struct Start {
        std::uint32_t number;
        double offset;  // 0..1
    };

    Start next();

private:
    std::uint32_t count_ = 0;
};

// A voice's own copy of an LFO, which restarts with each note. It rests while the voices share the engine's LFO.
class VoiceLfo {
public:
    void render(const VoiceBlockContext& context, const LfoInputs& shared, FreeStarts& freeStarts);

    bool isActive() const { return active_; }

    // While it is active. Both 0..1, at the end of this block and of the last.
    float now() const { return now_; }
    float previous() const { return previous_; }
    float phase() const { return lfo_.phase(); }

private:
    void restart(const VoiceBlockContext& context, const LfoInputs& shared, FreeStarts& freeStarts);

    Lfo lfo_;
    bool active_ = false;
    float now_ = 0.0f, previous_ = 0.0f;
};

}  // namespace virela

#pragma once

#include "voice/VoiceBlockContext.h"
#include "voice/lfo/VoiceLfo.h"

namespace virela {

inline constexpr int kVoiceLane = 1;  // the one motion lane that can run in each voice

// A voice's own copy of the second motion lane, which restarts with each note. It rests while the voices share the
// engine's lane.
class VoiceLane {
public:
    void render(const VoiceBlockContext& context, FreeStarts& freeStarts);

    bool isActive() const { return active_; }

    // While it is active.
    const LanePoint& now() const { return now_; }
    const LanePoint& previous() const { return previous_; }

private:
    void moveTo(const ModulationInputs& shared, double position);
    void restart(const VoiceBlockContext& context, FreeStarts& freeStarts);
    void advanceGlide();
    void advanceStep(const VoiceBlockContext& context);
    void loadStep(const VoiceBlockContext& context);
    int step(const ModulationInputs& shared) const;

    bool active_ = false;
    int stepCounter_ = 0;  // before the lane's start offset is taken off
    double stepPhase_ = 0.0;
    TieGlide glide_;
    LanePoint now_, previous_;
};

}  // namespace virela

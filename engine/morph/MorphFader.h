#pragma once

#include <optional>
#include <utility>

#include "base/Atomics.h"
#include "engine/LiveParameters.h"
#include "engine/morph/MorphRules.h"

namespace virela {

// Where the morph stands: at the user's fader, unless the second motion lane has taken over.
class MorphFader {
public:
    explicit MorphFader(const LiveParameters& params) : params_(params) {}

    // Any thread.
    double crossfaderOverride() const { return morphOverride().value_or(params_.get(kParamCrossfader)); }
    int activeSide() const { return sideAt(crossfaderOverride()); }

    std::optional<double> morphOverride() const {
        const float position = morphOverride_.load();
        return position >= 0.0f ? std::optional<double>(position) : std::nullopt;
    }

    // The editor's fader may have been moved: tell it the lane's position again even if that rests.
    void requestReport() { reportRequest_.raise(); }

    // Audio thread.
    void followLane(float position) {
        morphOverride_.store(position);
        publishCrossfader(position);
    }

    void leaveLane(double ownPosition) {
        if (!morphOverride()) return;
        morphOverride_.store(kNoOverride);
        publishCrossfader(static_cast<float>(ownPosition));
    }

    // The position that the editor has to be told, if any.
    std::optional<float> takePublished() {
        return std::exchange(publishedChanged_, false) ? std::optional(published_) : std::nullopt;
    }

private:
    static constexpr float kNoOverride = -1.0f;

    void publishCrossfader(float position) {
        publishedChanged_ |= reportRequest_.take() || position != published_;
        published_ = position;
    }

    const LiveParameters& params_;
    Shared<float> morphOverride_{kNoOverride};
    Mark reportRequest_;
    float published_ = kNoOverride;
    bool publishedChanged_ = false;
};

// Close to an end, an edit belongs to that side alone.
constexpr bool isFaderAtEnd(double position) { return position <= 0.02 || position >= 0.98; }

}  // namespace virela

#pragma once

#include <optional>

#include "dsp/Block64.h"
#include "voice/VoiceBlockContext.h"
#include "voice/VoiceNote.h"

namespace virela {

// The exponential glide of the smooth glide mode. In the step mode the note router glides instead.
class SmoothGlide {
public:
    // `origin` is the pitch of the latest note, from which a voice sets out that has never played.
    void render(const VoiceBlockContext& context, const VoiceNote& note, std::optional<float> origin, Block64& out);

private:
    std::optional<float> pitch_;
};

}  // namespace virela

#include "voice/pitch/SmoothGlide.h"

#include "dsp/Smoother.h"

namespace virela {

void SmoothGlide::render(const VoiceBlockContext& context, const VoiceNote& note, std::optional<float> origin,
                         Block64& out) {
    out = note.pitch;
    if (!context.inputs.play.smoothGlide) return;

    // Until a voice has a note the router's pitch for it means nothing, and it lags the first note by a sample.
    if (!pitch_) {
        if (!context.note.starts() && note.gate.last() <= 0.0f) return;
        pitch_ = origin.value_or(note.pitch.last());
        out.fill(note.pitch.last());
    }

    const float seconds = context.params.voiceParamValue(kParamGlide) * 0.001f;
    const bool arrived = *pitch_ == out.first() && *pitch_ == out.last();
    if (!arrived && !note.noGlide && seconds > 1e-5f) {
        // A glide that stalled just below its key would sound the key beneath in a tuning, so it lands on it.
        Smoother glide{*pitch_, context.rates.onePole(seconds)};
        for (float& pitch : out) pitch = glide.value = glide.restsAt(pitch) ? pitch : glide.stepToward(pitch);
    }
    pitch_ = out.last();
}

}  // namespace virela

/*
 * Follows the voice mode, voice count and glide parameters and passes a value on to the note input
 * only when it differs from the last one sent. A second pass, after the block, counts for how many
 * blocks in a row a gate stays open with neither key nor pedal to hold it, then releases the key
 * and, if that does not end it, resets the voice.
 */
#include "engine/mix/VoiceConfig.h"

#include <cmath>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr int kStuckBlocksBeforeRelease = 48;
constexpr float kOpenGate = 0.001f;
constexpr float kGlideToleranceSeconds = 1e-5f;

}  // namespace

void VoiceConfig::applyVoiceConfig(const ParamValues& applied, bool smoothGlide) {
    const VoiceMode mode = nearestChoice(applied[kParamVoiceMode], VoiceMode::Legato);
    const int slots = mode == VoiceMode::Poly ? std::max(nearestChoice(applied[kParamVoiceCount], kMaxVoices), 1) : 1;
    // The stored mode and count change only in here, so a change refused because of a held key is
    // tried again in the next block. Going from 8 voices to 5 retires voices 5, 6 and 7.
    if ((mode != mode_ || slots != slots_) && !notes_.anyKeyHeld()) {
        notes_.configure(mode, slots);
        for (int voice = slots; voice < slots_; ++voice) mixer_.retireVoice(voice);
        mode_ = mode;
        slots_ = slots;
    }

    // In smooth mode the voices glide by themselves.
    const auto glideMs = static_cast<float>(clampToParamRange(kParamGlide, applied[kParamGlide]));
    const float glideSeconds = smoothGlide ? 0.0f : glideMs * 0.001f;
    if (std::abs(glideSeconds - glideSeconds_) > kGlideToleranceSeconds) {
        glideSeconds_ = glideSeconds;
        notes_.setGlideTime(glideSeconds);
    }
}

bool VoiceConfig::isStuck(int voice) const {
    const VoiceExpression& routed = notes_.router().voice(voice);
    return routed.key() > 0 && routed.gate().last() > kOpenGate && !notes_.isHeld(routed.key()) && !notes_.pedalDown();
}

void VoiceConfig::watchStuckVoices() {
    for (int voice = 0; voice < kMaxVoices; ++voice) {
        int& blocks = stuckBlocks_[voice];
        blocks = isStuck(voice) ? blocks + 1 : 0;
        // The release is sent once, on block 48. If the gate is still open on block 49, the voice
        // is reset and the count starts anew.
        if (blocks == kStuckBlocksBeforeRelease) {
            notes_.releaseStuck(notes_.router().voice(voice).key());
        } else if (blocks > kStuckBlocksBeforeRelease) {
            mixer_.resetVoice(voice);
            blocks = 0;
        }
    }
}

}  // namespace virela

/*
 * Hashes the key number with a different salt for each property, so the errors need no table and
 * come out the same at each note.
 */
#include "voice/control/KeyDeviation.h"

#include <cmath>
#include <cstdint>

#include "dsp/Random.h"

namespace virela {
namespace {

constexpr float kMaxDetuneCents = 0.7f;
constexpr float kMaxCutoffCents = 18.0f;
constexpr float kMaxTimeError = 0.04f;
constexpr float kMaxGainDb = 0.35f;
constexpr float kMaxFoldError = 0.011f;
constexpr float kMaxOnsetSeconds = 0.0003f;

// From -1 to 1. Each salt gives the keyboard another pattern.
float errorOf(int key, std::uint32_t salt) {
    return bipolarFromBits(lowbias32(3u * static_cast<std::uint32_t>(key) + salt));
}

}  // namespace

// pitchClass must stay declared before detuneCents, which is computed from it. Keys 60 and 72 both
// have class 0 and so share their detune.
KeyDeviation::KeyDeviation(int key)
    : pitchClass(key % 12),
      detuneCents(errorOf(pitchClass, 0x1111) * kMaxDetuneCents),
      cutoffFactor(std::exp2(errorOf(key, 0x2222) * kMaxCutoffCents / 1200.0f)),
      timeFactor(1.0f + errorOf(key, 0x3333) * kMaxTimeError),
      gain(std::pow(10.0f, errorOf(key, 0x4444) * kMaxGainDb / 20.0f)),
      foldScale(1.0f + errorOf(key, 0x6666) * kMaxFoldError),
      onsetDelaySeconds((errorOf(key, 0x5555) + 1.0f) * 0.5f * kMaxOnsetSeconds) {}

}  // namespace virela

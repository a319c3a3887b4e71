#pragma once

namespace virela {

inline constexpr int kMaxVoices = 8;
inline constexpr int kKeyCount = 128;
inline constexpr int kMidiChannelCount = 16;
inline constexpr int kEnvelopeCount = 3;
inline constexpr int kLfoCount = 2;
inline constexpr int kFilterCount = 2;
inline constexpr int kModSlotCount = 16;
inline constexpr int kKitPadCount = 24;

// The two snapshots that the morph fader moves between.
inline constexpr int kSideCount = 2;
inline constexpr int kSideA = 0;
inline constexpr int kSideB = 1;

}  // namespace virela

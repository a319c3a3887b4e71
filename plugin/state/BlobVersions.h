/*
 * Names the points at which the state blob's format changed, so that a reader can compare a blob's
 * version with the change it asks about.
 */
#pragma once

#include <cstdint>

// The versions of the state blob, by what each brought.
namespace virela {

inline constexpr std::uint32_t kBlobVersionFirst = 1;
inline constexpr std::uint32_t kBlobVersionCcMap = 2;
inline constexpr std::uint32_t kBlobVersionStateJson = 3;
inline constexpr std::uint32_t kBlobVersionKit = 4;
// The same number as the kit's, so a blob below 4 has neither.
inline constexpr std::uint32_t kBlobVersionLfoRetrigger = 4;
inline constexpr std::uint32_t kBlobVersionPadMix = 5;
inline constexpr std::uint32_t kBlobVersionOneEnvelopeModel = 6;
inline constexpr std::uint32_t kBlobVersionAbsDegrees = 7;
inline constexpr std::uint32_t kBlobVersionLine = 8;
inline constexpr std::uint32_t kBlobVersionGroove = 9;
inline constexpr std::uint32_t kBlobVersionBipolarKeyTrack = 10;
inline constexpr std::uint32_t kBlobVersionBipolarVelocity = 11;
inline constexpr std::uint32_t kBlobVersionBipolarFeedback = 12;
// Equal to the highest number above.
inline constexpr std::uint32_t kBlobVersionNewest = 12;

}  // namespace virela

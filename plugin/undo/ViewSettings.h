#pragma once

#include <array>
#include <string>

namespace virela {

// The members of the UI state that say how the editor looks, and which preset it shows.
inline constexpr std::array kViewKeys{"theme", "plateSide", "cableView"};
inline constexpr std::array kPresetIdentityKeys{"presetName", "presetLocation"};

// The `loaded` UI state with the look of the `current` one. If it also keeps the preset's identity and that differs,
// the sound no longer is that preset's, so it is marked as modified.
std::string keepViewSettings(const std::string& current, const std::string& loaded, bool keepPresetIdentity);

}  // namespace virela

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/host/MidiLearn.h"
#include "plugin/state/BinarySections.h"

// The container that hosts keep in their projects: "VRLX", a version, the parameter values, the MIDI-learn map, the
// state JSON, and the kit, line and groove sections. Every older version stays readable.
namespace virela {

using StateBlob = std::string;

inline constexpr std::size_t kMaxStateBlobBytes = 64 * 1024 * 1024;

// The contents of a blob. What an older version lacks is at its default.
struct StoredState {
    ParamValues values = paramDefaults;
    std::optional<CcMap> ccMap;
    std::string stateJson;
    StoredKit kit;
    LinePattern line;
    GrooveData groove;
    bool legacyEnvelope = false;  // it is old enough to use the retired envelope model
};

// Writes the newest version.
StateBlob savePluginState(const StoredState& state);

// Checks a blob and brings it up to the newest version; nothing when it has to be refused. A damaged section or state
// JSON only comes back empty.
std::optional<StoredState> decodePluginState(std::string_view blob);

// Where the length of the state JSON stands in a blob of the newest layout.
std::optional<std::size_t> stateJsonLengthOffset(std::string_view blob);

}  // namespace virela

#pragma once

#include <cstddef>
#include <string_view>

#include "model/GrooveData.h"

namespace virela {

inline constexpr std::size_t kMaxGrooveFileBytes = 262'144;
inline constexpr std::string_view kDefaultGrooveName = "GROOVE";

struct GrooveResult {
    GrooveData groove{};         // empty after a refusal
    std::string_view refusal{};  // one fixed word for the first fault; empty on success
};

// Reads the rhythm of a Standard MIDI File of format 0 or 1. Notes that start together become one.
GrooveResult parseGrooveMidi(std::string_view bytes);

}  // namespace virela

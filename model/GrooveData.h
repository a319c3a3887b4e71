#pragma once

#include <array>
#include <cstdint>

#include "base/FixedText.h"

namespace virela {

// A rhythm of up to 256 notes over 1 to 16 bars. Without notes there is no groove.
struct GrooveData {
    static constexpr int kMaxNotes = 256;
    static constexpr float kBeatsPerBar = 4.0f;
    static constexpr float kMaxBeats = 64.0f;

    int noteCount = 0;
    float lengthBeats = 0.0f;
    FixedText<12> name;                        // spaces, digits and capitals
    std::array<float, kMaxNotes> noteStart{};  // beats, strictly increasing
    std::array<float, kMaxNotes> noteLength{};
    std::array<std::uint8_t, kMaxNotes> noteVelocity{};  // 1..127

    bool isValid() const;

    bool operator==(const GrooveData&) const = default;
};

}  // namespace virela

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/Atomics.h"

namespace virela {

inline constexpr int kMidiControllerCount = 128;
inline constexpr std::int32_t kNoParam = -1;

// The parameter that each MIDI controller moves, or `kNoParam`.
using CcMap = std::array<std::int32_t, kMidiControllerCount>;

// The main thread arms learning and saves the map; the audio thread learns and looks up.
class MidiLearn {
public:
    MidiLearn();

    // The next controller learns this parameter. One that no controller may move only ends the waiting.
    void arm(int index) { midiLearnTarget_.store(index); }
    void cancel() { midiLearnTarget_.store(kNoParam); }

    CcMap ccMap() const;
    void setCcMap(const CcMap& map);

    // The parameter that a controller moves, after it has learned whichever was waiting.
    std::optional<int> receive(int controller);

private:
    std::array<Shared<std::int32_t>, kMidiControllerCount> ccMap_;
    Shared<std::int32_t> midiLearnTarget_{kNoParam};
};

}  // namespace virela

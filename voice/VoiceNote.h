#pragma once

#include "dsp/Block64.h"

namespace virela {

// What the note router has for one voice in one block.
struct VoiceNote {
    const Block64& pitch;  // in keys
    const Block64& gate;   // the velocity while the key is held, else 0
    float key;             // where the pitch is heading
    bool noGlide;
    bool isLatest;  // this voice took the most recent note
};

}  // namespace virela

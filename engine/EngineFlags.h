#pragma once

#include <array>

#include "base/Atomics.h"
#include "model/Limits.h"

namespace virela {

// The switches of a sound that are not parameters. The main thread sets them; each block latches them once.
struct EngineFlags {
    Shared<bool> ratioLocked;
    std::array<Shared<bool>, kFilterCount> filterLock;
    Shared<bool> glideSmooth;  // the voices glide by themselves, rather than the note router
    Shared<bool> envFeel{true};
    std::array<Shared<bool>, kLfoCount> lfoEnabled{Shared{true}, Shared{true}};
};

}  // namespace virela

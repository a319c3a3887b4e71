#pragma once

#include <cstdint>

namespace virela::platform {

// A number for the calling thread, which no other thread that runs at the same time has. It neither allocates nor
// locks, so the audio thread may ask for it.
std::uint64_t currentThreadNumber();

}  // namespace virela::platform

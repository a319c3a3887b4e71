/*
 * Gives the calling thread's Windows id, unique only among running threads.
 */
#include "platform/Threads.h"

#include <windows.h>

namespace virela::platform {

std::uint64_t currentThreadNumber() { return GetCurrentThreadId(); }

}  // namespace virela::platform

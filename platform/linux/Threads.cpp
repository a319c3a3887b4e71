/*
 * Numbers the calling thread by its pthread handle, which is unique only among live threads.
 */
#include "platform/Threads.h"

#include <pthread.h>

namespace virela::platform {

std::uint64_t currentThreadNumber() { return static_cast<std::uint64_t>(pthread_self()); }

}  // namespace virela::platform

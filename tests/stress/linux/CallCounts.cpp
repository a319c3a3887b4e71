#include "tests/stress/CallCounts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

namespace {

constinit thread_local virela::test::CallCounts calls;

}  // namespace

virela::test::CallCounts virela::test::callsOfThisThread() { return calls; }

// This program's own malloc, free and pthread_mutex_lock take the place of the C library's for the loaded module too,
// so they see whatever it does. The sanitizers replace the same functions, which leaves no room for this.
#ifdef VIRELA_SANITIZED

bool virela::test::callsAreCounted() { return false; }

#else

bool virela::test::callsAreCounted() { return true; }

#pragma GCC visibility push(default)
extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept { return ++calls.heap, __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) noexcept { return ++calls.heap, __libc_calloc(count, size); }
void* realloc(void* block, std::size_t size) noexcept { return ++calls.heap, __libc_realloc(block, size); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return ++calls.heap, __libc_memalign(alignment, size);
}
void free(void* block) noexcept { calls.heap += block != nullptr, __libc_free(block); }

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    static const auto lock = reinterpret_cast<int (*)(pthread_mutex_t*)>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    ++calls.locks;
    return lock(mutex);
}
}
#pragma GCC visibility pop

#endif

// Preloaded into Ardour, this notes in the file named by VIRELA_DIRTY_LOG each time something marks the session as
// modified, which its Lua interface does not show. The session's own marking still happens.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*SetDirty)(void* session);

// ARDOUR::Session::set_dirty(). Ardour also calls it through member function pointers, which need an even address.
__attribute__((aligned(16))) void _ZN6ARDOUR7Session9set_dirtyEv(void* session) {
    static SetDirty original;
    if (!original) original = (SetDirty)dlsym(RTLD_NEXT, "_ZN6ARDOUR7Session9set_dirtyEv");
    const char* path = getenv("VIRELA_DIRTY_LOG");
    FILE* log = path ? fopen(path, "a") : NULL;
    if (log) {
        fputs("modified\n", log);
        fclose(log);
    }
    if (original) original(session);
}

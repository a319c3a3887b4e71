/*
 * Holds a shared library open for the lifetime of the object and looks up symbols in it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include "platform/Paths.h"

namespace virela::platform {

// dlopen searches the system's folders for a bare name, so a path that is not absolute loads
// nothing.
SharedLibrary::SharedLibrary(const std::string& absolutePath)
    : handle_(isAbsolutePath(absolutePath) ? dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr) {}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::address(const char* name) const { return dlsym(handle_, name); }

}  // namespace virela::platform

#include "platform/SharedLibrary.h"

#include <windows.h>

#include "platform/Paths.h"
#include "platform/windows/WideText.h"

namespace virela::platform {

SharedLibrary::SharedLibrary(const std::string& absolutePath) {
    // A relative name would be searched for in places that others can write to.
    if (isAbsolutePath(absolutePath)) handle_ = LoadLibraryW(toUtf16(withNativeSeparators(absolutePath)).c_str());
}

SharedLibrary::~SharedLibrary() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::address(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace virela::platform

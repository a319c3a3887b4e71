/*
 * Builds the X11 desktop with the path of "virela-view" in the module's own folder.
 */
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/linux/X11Desktop.h"

namespace virela::platform {

std::unique_ptr<Desktop> createDesktop() {
    return std::make_unique<X11Desktop>(joinPath(moduleFolder(), "virela-view"));
}

}  // namespace virela::platform

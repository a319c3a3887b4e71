// virela-view shows the plug-in's editor page with WebKitGTK inside a window of the host. The module starts it and
// talks to it over an inherited socket.

#include <gtk/gtk.h>
#include <sys/stat.h>

#include "platform/linux/view/ViewApp.h"

int main() {
    using namespace virela::platform;

    struct stat status;
    if (fstat(kViewSocketDescriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        g_printerr("virela-view is started by the Virela plug-in and must stay beside it.\n");
        return 2;
    }

    // The host's window is an X11 window, and its sizes are device pixels, which the page scales to by itself.
    gdk_set_allowed_backends("x11");
    g_unsetenv("GDK_BACKEND");
    g_setenv("GDK_SCALE", "1", TRUE);
    g_set_prgname("virela-view");
    g_set_application_name("Virela");
    if (!gtk_init_check(nullptr, nullptr)) return 1;

    ViewApp app;
    gtk_main();
}

#pragma once

#include <glib.h>

#include <optional>

#include "platform/linux/ViewChannel.h"
#include "platform/linux/view/EmbeddedWindow.h"
#include "platform/linux/view/PageView.h"

namespace virela::platform {

// The helper's end of the socket: carries out the module's messages from GTK's main loop, and ends the process when
// the module hangs up.
class ViewApp {
public:
    ViewApp();

private:
    void readMessages();
    void open(const ViewMessage& message);
    void handle(const ViewMessage& message);
    void chooseFile(const ViewMessage& message);
    void reportAltKey();
    void send(const ViewMessage& message);
    // Called for every message that GLib logs, WebKit's included.
    static GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, void* self);
    [[noreturn]] void reportLostRenderer();

    ViewChannel channel_{kViewSocketDescriptor};
    bool waitingToSend_ = false;
    bool altHeld_ = false;
    std::optional<PageView> page_;
    std::optional<EmbeddedWindow> window_;
};

}  // namespace virela::platform

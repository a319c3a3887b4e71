#pragma once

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

    ViewChannel channel_{kViewSocketDescriptor};
    bool waitingToSend_ = false;
    bool altHeld_ = false;
    std::optional<PageView> page_;
    std::optional<EmbeddedWindow> window_;
};

}  // namespace virela::platform

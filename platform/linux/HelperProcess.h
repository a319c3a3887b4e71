#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/ViewChannel.h"

namespace virela::platform {

// A running `virela-view` and the private socket to it. The helper leaves when the socket closes, so it cannot
// outlive the host even if the host crashes. Main thread only.
class HelperProcess {
public:
    // Null when the program cannot be started.
    static std::unique_ptr<HelperProcess> start(const std::string& program);

    HelperProcess(pid_t process, int socket) : process_(process), channel_(socket) {}
    // Returns once the process is gone, so that its window is gone before the host destroys the parent.
    ~HelperProcess();

    ViewChannel& channel() { return *channel_; }

private:
    pid_t process_;
    std::optional<ViewChannel> channel_;
};

}  // namespace virela::platform

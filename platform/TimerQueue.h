#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Timer.h"

namespace virela::platform {

// Timers for a desktop that is polled. Times are seconds on the owner's clock. Main thread only.
class TimerQueue {
public:
    std::unique_ptr<Timer> start(double now, std::chrono::milliseconds period, std::function<void()> onTimer);
    // Runs each timer that is due once, however late it is.
    void fireDue(double now);

private:
    struct Entry {
        double due;
        double period;
        std::function<void()> onTimer;
    };

    std::vector<std::weak_ptr<Entry>> entries_;
};

}  // namespace virela::platform

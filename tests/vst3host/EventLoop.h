#pragma once

#include <memory>

#include "vst3/Sdk.h"

namespace virela::test {

// The main thread's loop, as each system's hosts provide it.
class EventLoop {
public:
    static std::unique_ptr<EventLoop> create();
    virtual ~EventLoop() = default;

    // Answers a query to the host, where the loop is one of its interfaces.
    virtual Steinberg::tresult offer(const Steinberg::TUID id, void** result) = 0;

    // Runs the plug-in's timers at least once.
    virtual void turn() = 0;
};

}  // namespace virela::test

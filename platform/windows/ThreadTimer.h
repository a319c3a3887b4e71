#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/Timer.h"

namespace virela::platform {

// A timer on the calling thread's message loop, for work that goes on while no editor is open. Null on failure.
std::unique_ptr<Timer> startThreadTimer(std::chrono::milliseconds period, std::function<void()> onTimer);

}  // namespace virela::platform

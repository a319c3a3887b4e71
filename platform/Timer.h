#pragma once

namespace virela::platform {

// A repeating main-thread timer. Destroying it stops it, which its own callback may do.
class Timer {
public:
    virtual ~Timer() = default;
};

}  // namespace virela::platform

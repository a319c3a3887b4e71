#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Atomics.h"
#include "base/Clap.h"
#include "platform/TimerQueue.h"
#include "platform/WebView.h"

namespace virela::hosting {

// The host as one plug-in sees it: the log, thread-check, params, state, gui and timer-support extensions. It only
// takes note of what the plug-in asks for. The thread that makes it is the main thread.
class HostServices {
public:
    // While one exists, its thread counts as the audio thread, so that a test can play both.
    struct AudioThreadScope {
        AudioThreadScope();
        ~AudioThreadScope();
    };

    // Without timers, the host offers no timer-support extension.
    explicit HostServices(bool offersTimers = true);
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    const clap_host_t* clapHost() const { return &host_; }

    std::vector<std::string> takeLog();
    void fireTimers();
    std::size_t timerCount() const { return timers_.size(); }
    clap_id lastTimer() const { return lastTimer_; }

    Mark callbackWanted;
    Mark flushWanted;
    std::atomic<int> dirtyMarks{0};
    std::atomic<int> rescans{0};
    int timersRegistered = 0;  // main thread, as the two below
    int timersUnregistered = 0;
    std::optional<platform::PixelSize> requestedSize;  // main thread
    std::function<void(clap_id)> onTimer;

private:
    static const void* extension(const clap_host_t* host, const char* id);
    clap_id startTimer(std::uint32_t periodMs);

    clap_host_t host_{};
    bool offersTimers_;
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex logMutex_;
    std::vector<std::string> log_;
    platform::TimerQueue timerQueue_;
    std::map<clap_id, std::unique_ptr<platform::Timer>> timers_;
    clap_id lastTimer_ = 0;
};

}  // namespace virela::hosting

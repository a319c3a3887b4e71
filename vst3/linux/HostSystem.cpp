/*
 * Runs the idle callback from the host's own event loop, names X11 as the window system and
 * exports the module's entry and exit functions. startIdleTimer registers a handler with the loop
 * and returns a timer that owns the registration: destroying it ends the calls.
 */
#include "vst3/HostSystem.h"

#include "base/Clap.h"
#include "vst3/Entry.h"

namespace virela::vst3 {
namespace {

// The host may keep this for longer than the timer lives, so it can be disarmed.
class TimerHandler final : public Counted<Linux::ITimerHandler> {
public:
    std::function<void()> callback;

    tresult PLUGIN_API queryInterface(const TUID id, void** result) override {
        return answerQuery(id, result, {{FUnknown_iid, this}, {Linux::ITimerHandler_iid, this}});
    }

    void PLUGIN_API onTimer() override {
        if (const auto call = callback) call();  // a copy, since it may destroy the timer
    }
};

class RunLoopTimer final : public platform::Timer {
public:
    RunLoopTimer(const IPtr<Linux::IRunLoop>& loop, const IPtr<TimerHandler>& handler)
        : loop_(loop), handler_(handler) {}

    ~RunLoopTimer() override {
        // Disarmed before it is unregistered, so a late tick from a host that still holds the
        // handler does nothing.
        handler_->callback = nullptr;
        loop_->unregisterTimer(handler_);
    }

private:
    IPtr<Linux::IRunLoop> loop_;
    IPtr<TimerHandler> handler_;
};

}  // namespace

std::unique_ptr<platform::Timer> startIdleTimer(FUnknown* hostObject, std::function<void()> onIdle) {
    const auto loop = query<Linux::IRunLoop>(hostObject, Linux::IRunLoop_iid);
    // A null object, or one without a run loop, gives no timer, so callers must accept null.
    if (!loop) return nullptr;
    const auto handler = owned(new TimerHandler);
    handler->callback = std::move(onIdle);
    if (loop->registerTimer(handler, kIdleMilliseconds) != kResultOk) return nullptr;
    return std::make_unique<RunLoopTimer>(loop, handler);
}

WindowSystem windowSystem() { return {kPlatformTypeX11EmbedWindowID, CLAP_WINDOW_API_X11}; }

}  // namespace virela::vst3

extern "C" {
CLAP_EXPORT bool ModuleEntry(void* /*libraryHandle*/) { return true; }
CLAP_EXPORT bool ModuleExit() {
    virela::vst3::endEntry();
    return true;
}
}

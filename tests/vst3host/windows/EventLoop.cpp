/*
 * Lets a test run the thread's Windows messages, timers included, one turn at a time; the plug-in
 * is offered no interface.
 */
#include "tests/vst3host/EventLoop.h"

#include <windows.h>

namespace virela::test {
namespace {

class MessageLoop final : public EventLoop {
public:
    Steinberg::tresult offer(const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }

    void turn() override {
        constexpr DWORD kPatienceMilliseconds = 5000;
        // Returns early for messages already waiting, and gives up after five seconds.
        MsgWaitForMultipleObjectsEx(0, nullptr, kPatienceMilliseconds, QS_TIMER, MWMO_INPUTAVAILABLE);
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    }
};

}  // namespace

std::unique_ptr<EventLoop> EventLoop::create() { return std::make_unique<MessageLoop>(); }

}  // namespace virela::test

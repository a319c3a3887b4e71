/*
 * Stands in for the run loop that a Linux host offers to a plug-in's editor. Timers that the
 * plug-in registers are kept in a list, and each turn() fires every one of them once, whatever
 * interval it asked for. Event handlers are declined.
 */
#include "tests/vst3host/EventLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace virela::test {
namespace {

using namespace vst3;

class RunLoop final : public EventLoop, public Linux::IRunLoop {
public:
    ~RunLoop() override {
        // References are counted but never delete the loop, which belongs to whoever called
        // create(). By now the plug-in must have returned them all and unregistered its timers.
        EXPECT_EQ(references_, 0u);
        EXPECT_TRUE(timers_.empty());
    }

    tresult offer(const TUID id, void** result) override { return queryInterface(id, result); }

    void turn() override {
        // Goes through a copy, because a handler may unregister timers while it runs.
        for (const auto& timer : std::vector(timers_)) timer->onTimer();
    }

    tresult queryInterface(const TUID id, void** result) override {
        return answerQuery(id, result, {{Linux::IRunLoop_iid, this}});
    }
    uint32 addRef() override { return ++references_; }
    uint32 release() override { return --references_; }

    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kNotImplemented; }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kNotImplemented; }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override {
        timers_.emplace_back(handler);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        return resultOf(std::erase(timers_, handler) > 0);
    }

private:
    uint32 references_ = 0;
    std::vector<IPtr<Linux::ITimerHandler>> timers_;
};

}  // namespace

std::unique_ptr<EventLoop> EventLoop::create() { return std::make_unique<RunLoop>(); }

}  // namespace virela::test

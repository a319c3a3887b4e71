/*
 * Plays the host's side of VST3 in memory, so that a test can lay out what the plug-in will read
 * and look afterwards at what it wrote or called. The objects share one kind of reference count,
 * which checks for leaks but frees nothing, as the test keeps ownership. Parameter changes hold
 * one queue of points per parameter. The host object lets the event loop answer queries first and
 * turns the plug-in's callbacks into lines of text, kept in the order they came.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/vst3host/EventLoop.h"

// The objects that a VST3 host hands to a plug-in.
namespace virela::test {

using namespace vst3;

// An object that the test owns. The plug-in must have released it by the time it goes.
template <typename... Interfaces>
class Lent : public Interfaces... {
public:
    ~Lent() { EXPECT_EQ(references_, 0u) << "a reference was never released"; }

    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() final { return ++references_; }
    uint32 PLUGIN_API release() final { return --references_; }

private:
    // Starts at 0 because lending a pointer gives no reference with it. One release too many wraps
    // to 4294967295, which the destructor reports just as it does a leak.
    uint32 references_ = 0;
};

// Moves only a few bytes at a time.
struct Stream final : Lent<IBStream> {
    std::string bytes;
    std::size_t position = 0;

    // A caller has to loop: 250 bytes arrive as 100, 100 and 50, and the next call moves 0 and
    // returns resultOf(false). The position grows by what was copied, so it cannot pass the end,
    // where copy would throw.
    tresult PLUGIN_API read(void* buffer, int32 size, int32* moved) override {
        *moved = static_cast<int32>(bytes.copy(static_cast<char*>(buffer), std::min(size, 100), position));
        position += *moved;
        return resultOf(*moved > 0);
    }
    // Appends whatever the read position is. A caller that ignores `moved` loses all after the
    // first 100 bytes.
    tresult PLUGIN_API write(void* buffer, int32 size, int32* moved) override {
        bytes.append(static_cast<const char*>(buffer), *moved = std::min(size, 100));
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }
};

struct EventList final : Lent<Vst::IEventList> {
    std::vector<Vst::Event> events;

    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    // A bad index throws from at() rather than returning an error code.
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& event) override {
        event = events.at(index);
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kNotImplemented; }
};

struct ValueQueue final : Lent<Vst::IParamValueQueue> {
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, double>> points;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& frame, double& value) override {
        std::tie(frame, value) = points.at(index);
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 frame, double value, int32&) override {
        points.emplace_back(frame, value);
        return kResultOk;
    }
};

struct ParameterChanges final : Lent<Vst::IParameterChanges> {
    std::vector<ValueQueue> queues;
    std::atomic<int> reads{0};  // of the count, with which a plug-in begins

    void add(Vst::ParamID id, int32 frame, double value) {
        int32 index = 0;
        // addPoint leaves its last argument alone, so `index` merely fills the place here.
        addParameterData(id, index)->addPoint(frame, value, index);
    }

    int32 PLUGIN_API getParameterCount() override {
        reads.fetch_add(1);
        return static_cast<int32>(queues.size());
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override { return &queues.at(index); }
    // With queues for 5 and 9, asking for 9 gives index 1; asking for 7 finds the end, index 2,
    // which equals the count, so a queue is appended there. The pointer holds until a queue for
    // another id is added, which may move them all. The call to getParameterCount raises `reads`
    // too, so adding changes counts as reading.
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override {
        index = static_cast<int32>(std::ranges::find(queues, id, &ValueQueue::id) - queues.begin());
        if (index == getParameterCount()) queues.emplace_back().id = id;
        return &queues[index];
    }
};

// The host's context, component handler and editor frame. It notes what it is told, which must come on the thread that
// made it, the main thread.
struct HostObject final : Lent<Vst::IComponentHandler, Vst::IComponentHandler2, IPlugFrame> {
    std::unique_ptr<EventLoop> loop = EventLoop::create();
    std::vector<std::string> calls;

    // Each of the three interfaces brings its own FUnknown, so a plain conversion would be
    // ambiguous; the cast picks one.
    FUnknown* context() { return static_cast<IPlugFrame*>(this); }

    tresult PLUGIN_API queryInterface(const TUID id, void** result) override {
        if (loop->offer(id, result) == kResultOk) return kResultOk;
        return answerQuery(id, result, {{Vst::IComponentHandler2_iid, static_cast<Vst::IComponentHandler2*>(this)}});
    }

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return note("begin " + std::to_string(id)); }
    // to_string writes six decimals: 0.5 for parameter 7 is noted as "edit 7 0.500000".
    tresult PLUGIN_API performEdit(Vst::ParamID id, double value) override {
        return note("edit " + std::to_string(id) + " " + std::to_string(value));
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return note("end " + std::to_string(id)); }
    // Compares for equality, so kParamValuesChanged together with another flag is noted as
    // "restart".
    tresult PLUGIN_API restartComponent(int32 flags) override {
        return note(flags == Vst::kParamValuesChanged ? "values changed" : "restart");
    }
    tresult PLUGIN_API setDirty(TBool) override { return note("dirty"); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kNotImplemented; }
    tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }
    // Calls the view back before returning, so the plug-in gets onSize within its own request.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override {
        note("resize " + std::to_string(size->getWidth()));
        return view->onSize(size);
    }

private:
    const std::thread::id mainThread_ = std::this_thread::get_id();

    // A call on the wrong thread fails the test but is still noted.
    tresult note(std::string call) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread_) << call;
        calls.push_back(std::move(call));
        return kResultOk;
    }
};

}  // namespace virela::test

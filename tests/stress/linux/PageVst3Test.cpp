#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>

#include "base/Json.h"
#include "model/Parameters.h"
#include "plugin/Factory.h"
#include "resources/Resources.h"
#include "tests/support/PageTalk.h"
#include "tests/vst3host/Vst3Rig.h"
#include "tools/pagehost/HeadlessScreen.h"
#include "vst3/Plugin.h"

// The linked-in instrument as a VST3 instance, with its editor open on a headless screen.
namespace virela::test {
namespace {

using namespace std::chrono_literals;

constexpr int32 kFrames = 128;

struct PageVst3Rig {
    PageVst3Rig() {
        kPluginEntry.init("");
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(kPluginEntry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        component = vst3::createPlugin(*factory, nullptr);
        processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);
        controller = query<Vst::IEditController>(component, Vst::IEditController_iid);
        EXPECT_EQ(component->initialize(host.context()), kResultOk);
        EXPECT_EQ(controller->setComponentHandler(&host), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kFrames, 48000};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        screen.takeNextEditor();
        view = owned(controller->createView(Vst::ViewType::kEditor));
        EXPECT_TRUE(view);
        view->setFrame(&host);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(1), kPlatformTypeX11EmbedWindowID), kResultOk);
        screen.post(pageMessage("__ready", 0));
        settle();
    }
    ~PageVst3Rig() {
        view->removed();
        view = nullptr;
        component->setActive(false);
        component->terminate();
        processor = nullptr;
        controller = nullptr;
        component = nullptr;
        kPluginEntry.deinit();
    }
    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            host.loop->turn();
            screen.advance(0.01);
        }
    }
    // The host tells the controller of an edit at once, and queues it for the buffer after `lag` more, behind those
    // told before it.
    void hostEdit(Vst::ParamID id, double value, int lag = 0) {
        controller->setParamNormalized(id, value);
        late.push_back({id, value, buffersDone + lag});
    }
    void pageEdit(Vst::ParamID id, double value) {
        screen.post(pageMessage(paramSpecs[id].key, value));
        screen.advance(0.01);
    }
    // The default sound, with one value changed.
    void patch(Vst::ParamID id, double value) {
        const JsonPtr document = parseJson(resources::defaultPatch());
        cJSON* params = cJSON_GetObjectItem(document.get(), "params");
        const int index = static_cast<int>(id);
        setJsonMember(params, paramSpecs[index].key, cJSON_CreateNumber(paramToPlain(index, value)));
        screen.post(pageMessage("__applyPatch", printJson(document.get())));
        screen.advance(0.01);
    }
    void play() {
        ASSERT_EQ(component->setActive(true), kResultOk);
        processor->setProcessing(true);
        for (int buffer = 0; buffer < 20; ++buffer) process();
        settle();
    }
    void process() {
        while (!late.empty() && late.front().due <= buffersDone) {
            changes.add(late.front().id, 0, late.front().value);
            late.pop_front();
        }
        ++buffersDone;
        std::vector<float> left(kFrames), right(kFrames);
        float* channels[] = {left.data(), right.data()};
        Vst::AudioBusBuffers output;
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        Vst::ProcessData data;
        data.numSamples = kFrames;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = &events;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &reported;
        reported.queues.clear();
        EXPECT_EQ(processor->process(data), kResultOk);
        changes.queues.clear();
    }
    std::string state() const {
        Stream stream;
        EXPECT_EQ(component->getState(&stream), kResultOk);
        return stream.bytes;
    }
    bool load(const std::string& state) const {
        Stream stream;
        stream.bytes = state;
        return component->setState(&stream) == kResultOk;
    }
    double saved(Vst::ParamID id = kParamCutoffA) const {
        Vst3Rig reader;
        EXPECT_TRUE(reader.loadState(state()));
        return reader.controller->getParamNormalized(id);
    }

    struct Late {
        Vst::ParamID id;
        double value;
        std::uint64_t due;
    };
    std::deque<Late> late;
    std::uint64_t buffersDone = 0;

    HeadlessScreen screen;
    HostObject host;
    EventList events;
    ParameterChanges changes, reported;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<IPlugView> view;
};

// The host edits a value, and the user then changes it on the page, with a click, or with a patch that brings back the
// value from before the host's edit once that is in the instrument. While buffers come, the host's edit waits for one,
// and the host passes on the copy that it queued with it only after the page's change, perhaps after a save. The
// page's change is the newer and stays, in the controller, in a save and in the instrument. An edit of the host's
// after the page's wins, even before the next idle, and so does the host's next one.
TEST(ThreadsPageVst3, TheNewestEditWinsBetweenThePageAndTheHostsQueuedCopies) {
    enum class Before {
        ActivationWithoutAWord,
        StopOnTheMainThread,
        StartOnTheMainThread,
        StopOnAnAudioThread,
        Playing
    };
    struct Case {
        Before before;
        bool patch, saveBetween, hostAfter;
    };
    const Case cases[] = {
        {Before::ActivationWithoutAWord, false, false, false},
        {Before::ActivationWithoutAWord, true, false, false},
        {Before::ActivationWithoutAWord, false, true, false},
        {Before::ActivationWithoutAWord, false, false, true},
        {Before::StopOnTheMainThread, false, false, false},
        {Before::StopOnTheMainThread, true, true, false},
        {Before::StartOnTheMainThread, false, false, false},
        {Before::StartOnTheMainThread, true, false, false},
        {Before::StopOnAnAudioThread, false, true, false},
        {Before::StopOnAnAudioThread, false, false, true},
        {Before::Playing, false, false, false},
        {Before::Playing, false, true, false},
        {Before::Playing, false, false, true},
    };
    constexpr double kHost = 0.25, kClick = 0.75, kLater = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << static_cast<int>(c.before) << (c.patch ? ", patch" : ", click")
                                        << (c.saveBetween ? ", save between" : "")
                                        << (c.hostAfter ? ", host after" : ""));
        PageVst3Rig rig;
        const double page = c.patch ? rig.controller->getParamNormalized(kParamCutoffA) : kClick;
        ASSERT_GT(std::abs(page - kHost), 0.01);
        ASSERT_EQ(rig.component->setActive(true), kResultOk);
        if (c.before != Before::ActivationWithoutAWord) {
            rig.processor->setProcessing(true);
            for (int buffer = 0; buffer < 20; ++buffer) rig.process();
            if (c.before == Before::StopOnAnAudioThread)
                std::thread([&] { rig.processor->setProcessing(false); }).join();
            else if (c.before != Before::Playing)
                rig.processor->setProcessing(false);
            if (c.before == Before::StartOnTheMainThread) rig.processor->setProcessing(true);
        }
        std::this_thread::sleep_for(300ms);  // the start or the stop has lasted
        rig.settle();

        const auto hostEdit = [&](double value) {
            rig.controller->setParamNormalized(kParamCutoffA, value);
            rig.changes.add(kParamCutoffA, 0, value);  // the host queues what it announces
        };
        if (!c.hostAfter) hostEdit(kHost);
        if (c.patch)
            rig.screen.post(pageMessage("__applyPatch", resources::defaultPatch()));
        else
            rig.screen.post(pageMessage(paramSpecs[kParamCutoffA].key, kClick));
        rig.screen.advance(0.01);  // the page's message reaches the instrument
        if (c.hostAfter) hostEdit(kHost);
        const double newest = c.hostAfter ? kHost : page;
        if (c.saveBetween) {
            EXPECT_NEAR(rig.saved(), newest, 1e-6) << "save between";
        }
        rig.settle();

        rig.processor->setProcessing(true);
        for (int buffer = 0; buffer < 20; ++buffer) rig.process();
        rig.settle();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), newest, 1e-6) << "controller";
        EXPECT_NEAR(rig.saved(), newest, 1e-6) << "save";
        rig.processor->setProcessing(false);
        rig.settle();
        EXPECT_NEAR(rig.saved(), newest, 1e-6) << "instrument";

        hostEdit(kLater);
        rig.settle();
        EXPECT_NEAR(rig.saved(), kLater, 1e-6) << "host's next edit";
    }
}

// While the host plays, it tells two edits of a control and passes the first on with the next buffer and the second one
// buffer later, as hosts that queue an edit late do. Between those buffers the user edits another control on the page,
// or nothing. The value that the host's own buffer brought is no change of the instrument's: the host's second edit is
// the newest of its control.
TEST(ThreadsPageVst3, AHostEditSurvivesAPageEditOfAnotherControlAfterItsOlderCopyCame) {
    for (const bool pageBetween : {false, true}) {
        SCOPED_TRACE(pageBetween ? "page edit between" : "nothing between");
        PageVst3Rig rig;
        rig.play();
        rig.hostEdit(kParamRelease, 0.23);
        rig.hostEdit(kParamRelease, 0.45, 1);
        rig.process();  // brings 0.23 only
        if (pageBetween) rig.pageEdit(kParamResonanceA, 0.10);
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamRelease), 0.45, 1e-6) << "controller at once";
        for (int buffer = 0; buffer < 6; ++buffer) rig.process();
        rig.settle();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamRelease), 0.45, 1e-6) << "controller";
        EXPECT_NEAR(rig.saved(kParamRelease), 0.45, 1e-6) << "save";
        if (pageBetween) {
            EXPECT_NEAR(rig.saved(kParamResonanceA), 0.10, 1e-6) << "save, page";
        }
    }
}

// The user edits two controls on the page, the host then edits one of them, and the user undoes the page's edits. The
// undo leaves what the host changed alone, whether the host's edit has come with a buffer by then or still waits for
// one, and brings back the other control.
TEST(ThreadsPageVst3, AnUndoKeepsTheHostsLaterEditWhetherItCameYetOrNot) {
    for (const auto& [bufferBetween, lag] : {std::pair{true, 0}, {false, 0}, {true, 2}}) {
        SCOPED_TRACE(testing::Message() << (bufferBetween ? "buffer between" : "no buffer between") << ", lag " << lag);
        PageVst3Rig rig;
        rig.play();
        const double before = rig.controller->getParamNormalized(kParamResonanceA);
        rig.pageEdit(kParamCutoffA, 0.7);
        rig.pageEdit(kParamResonanceA, 0.9);
        for (int turn = 0; turn < 40; ++turn) {  // the edits are filed for the undo
            rig.process();
            rig.host.loop->turn();
            rig.screen.advance(0.1);
        }
        rig.hostEdit(kParamCutoffA, 0.3, lag);
        if (bufferBetween) rig.process();
        rig.screen.post(pageMessage("__undo", 0));
        rig.screen.advance(0.01);
        for (int buffer = 0; buffer < 6; ++buffer) rig.process();
        rig.settle();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamResonanceA), before, 1e-6) << "undone";
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), 0.3, 1e-6) << "controller";
        EXPECT_NEAR(rig.saved(), 0.3, 1e-6) << "save";
    }
}

// The user edits a control in a gesture on the page, the host then edits it twice, the second time on another thread,
// and the user drags two other controls. As each drag ends, the host hears of the dragged control alone: the first
// control's old page value would take back the host's newer edit, which it passes on as its own.
TEST(ThreadsPageVst3, TheEndOfADragTellsTheHostOnlyOfTheDraggedControl) {
    for (const bool playing : {false, true})
        for (const bool idles : {false, true}) {
            SCOPED_TRACE(testing::Message() << (playing ? "playing" : "stopped") << (idles ? ", idles between" : ""));
            PageVst3Rig rig;
            ASSERT_EQ(rig.component->setActive(true), kResultOk);
            if (playing) rig.processor->setProcessing(true);
            rig.settle();
            const auto run = [&] {
                for (int buffer = 0; playing && buffer < 4; ++buffer) rig.process();
                if (idles) rig.settle();
            };
            const auto drag = [&](Vst::ParamID id, double value) {
                rig.screen.post(pageMessage("__hold", 1));
                rig.pageEdit(id, value);
                rig.screen.post(pageMessage("__hold", 0));
                rig.screen.advance(0.01);
            };
            drag(kParamCutoffA, 0.25);
            run();
            rig.controller->setParamNormalized(kParamCutoffA, 0.45);
            if (playing) rig.late.push_back({kParamCutoffA, 0.45, rig.buffersDone});
            std::thread([&] { rig.controller->setParamNormalized(kParamCutoffA, 0.12); }).join();
            if (playing) rig.late.push_back({kParamCutoffA, 0.12, rig.buffersDone});
            run();
            rig.host.calls.clear();
            drag(kParamResonanceA, 0.8);
            drag(kParamRelease, 0.3);
            for (int buffer = 0; playing && buffer < 4; ++buffer) rig.process();
            rig.settle();
            std::string calls;
            for (const std::string& call : rig.host.calls) calls += " [" + call + "]";
            EXPECT_EQ(calls.find("edit " + std::to_string(kParamCutoffA) + " "), std::string::npos) << calls;
            EXPECT_NE(calls.find("[edit " + std::to_string(kParamResonanceA) + " 0.800000]"), std::string::npos)
                << calls;
            EXPECT_NE(calls.find("[edit " + std::to_string(kParamRelease) + " 0.300000]"), std::string::npos) << calls;
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), 0.12, 1e-6) << "controller";
            EXPECT_NEAR(rig.saved(), 0.12, 1e-6) << "save";
        }
}

// The user holds a control on the page and moves it, and the host then tells an edit of its own for it, which the
// instrument refuses while the page holds the control; the buffer that brings the host's copy comes after the next
// idle, or the host is stopped. The host hears of the page's value after its own, and it stays in the controller, in
// a save and in the instrument, once the hold has ended too.
TEST(ThreadsPageVst3, AHostEditOfAControlThePageHoldsGivesWayToThePagesValue) {
    for (const bool playing : {true, false})
        for (const bool onAnotherThread : {false, true}) {
            SCOPED_TRACE(testing::Message() << (playing ? "playing" : "stopped")
                                            << (onAnotherThread ? ", host edit on another thread" : ""));
            PageVst3Rig rig;
            ASSERT_EQ(rig.component->setActive(true), kResultOk);
            if (playing) rig.processor->setProcessing(true);
            for (int buffer = 0; playing && buffer < 20; ++buffer) rig.process();
            rig.settle();
            rig.host.calls.clear();
            rig.screen.post(pageMessage("__hold", 1));
            rig.pageEdit(kParamCutoffA, 0.25);
            if (playing) rig.process();  // carries the page's edit out
            const auto hostEdit = [&] { rig.controller->setParamNormalized(kParamCutoffA, 0.45); };
            if (onAnotherThread)
                std::thread(hostEdit).join();
            else
                hostEdit();
            if (playing) rig.late.push_back({kParamCutoffA, 0.45, rig.buffersDone + 1});
            rig.settle();
            for (int buffer = 0; playing && buffer < 4; ++buffer) rig.process();
            rig.settle();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), 0.25, 1e-6) << "controller, held";
            EXPECT_NEAR(rig.saved(), 0.25, 1e-6) << "save, held";
            rig.screen.post(pageMessage("__hold", 0));
            rig.screen.advance(0.01);
            for (int buffer = 0; playing && buffer < 4; ++buffer) rig.process();
            rig.settle();
            std::string calls, told;
            for (const std::string& call : rig.host.calls) {
                calls += " [" + call + "]";
                if (call.starts_with("edit " + std::to_string(kParamCutoffA) + " ")) told = call;
            }
            EXPECT_EQ(told, "edit " + std::to_string(kParamCutoffA) + " 0.250000") << calls;
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), 0.25, 1e-6) << "controller";
            EXPECT_NEAR(rig.saved(), 0.25, 1e-6) << "save";
        }
}

// The user holds a control on the page and moves it; the host then tells an edit of its own for it, and the buffer
// that brings the host's copy comes later. Between the two the host saves, stops on the main thread or on an audio
// thread, automates the control with each buffer, edits another control, or the hold ends first, so that the
// instrument takes the host's copy. After the hold, what the host last set or heard of each control is what the
// controller shows and a save holds.
TEST(ThreadsPageVst3, TheHostKnowsWhatStaysOfAControlThePageHeldAgainstItsEdits) {
    enum class Between { Nothing, Save, StopOnTheMainThread, StopOnAnAudioThread, Automation, OtherControl, HoldEnds };
    for (const Between between :
         {Between::Nothing, Between::Save, Between::StopOnTheMainThread, Between::StopOnAnAudioThread,
          Between::Automation, Between::OtherControl, Between::HoldEnds}) {
        SCOPED_TRACE(testing::Message() << "between " << static_cast<int>(between));
        PageVst3Rig rig;
        rig.play();
        std::map<Vst::ParamID, double> hostKnows;
        const auto hostEdit = [&](Vst::ParamID id, double value, int lag) {
            rig.hostEdit(id, value, lag);
            hostKnows[id] = value;
        };
        rig.host.calls.clear();
        rig.screen.post(pageMessage("__hold", 1));
        rig.pageEdit(kParamCutoffA, 0.25);
        rig.process();
        hostEdit(kParamCutoffA, 0.45, 2);
        double wanted = 0.25;
        switch (between) {
            case Between::Nothing: break;
            case Between::Save: EXPECT_NEAR(rig.saved(), 0.25, 1e-6) << "save between"; break;
            case Between::StopOnTheMainThread: rig.processor->setProcessing(false); break;
            case Between::StopOnAnAudioThread: std::thread([&] { rig.processor->setProcessing(false); }).join(); break;
            case Between::Automation:
                for (int buffer = 0; buffer < 6; ++buffer) {
                    rig.pageEdit(kParamCutoffA, 0.2 + 0.01 * buffer);
                    hostEdit(kParamCutoffA, 0.6 + 0.01 * buffer, 1);
                    rig.process();
                    rig.settle();
                }
                wanted = 0.25;
                rig.pageEdit(kParamCutoffA, 0.25);
                break;
            case Between::OtherControl: hostEdit(kParamResonanceA, 0.35, 1); break;
            case Between::HoldEnds:
                rig.screen.post(pageMessage("__hold", 0));
                rig.screen.advance(0.01);
                wanted = 0.45;
                break;
        }
        rig.settle();
        if (between == Between::StopOnTheMainThread || between == Between::StopOnAnAudioThread) {
            std::this_thread::sleep_for(100ms);
            rig.settle();
            rig.processor->setProcessing(true);
        }
        for (int buffer = 0; buffer < 6; ++buffer) rig.process();
        rig.settle();
        rig.screen.post(pageMessage("__hold", 0));
        rig.screen.advance(0.01);
        for (int buffer = 0; buffer < 20; ++buffer) rig.process();
        rig.settle();
        std::string calls;
        for (const std::string& call : rig.host.calls) {
            calls += " [" + call + "]";
            double value = 0.0;
            unsigned id = 0;
            if (std::sscanf(call.c_str(), "edit %u %lf", &id, &value) == 2) hostKnows[id] = value;
        }
        for (const Vst::ParamID id : {kParamCutoffA, kParamResonanceA}) {
            SCOPED_TRACE(testing::Message() << "control " << id << calls);
            const double shown = rig.controller->getParamNormalized(id);
            if (hostKnows.contains(id)) {
                EXPECT_NEAR(hostKnows[id], shown, 1e-6) << "host";
            }
            EXPECT_NEAR(rig.saved(id), shown, 1e-6) << "save";
        }
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), wanted, 1e-6) << "controller";
        if (between == Between::OtherControl) {
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamResonanceA), 0.35, 1e-6) << "other control";
        }
    }
}

// Told while processing is stopped, the host's edit is flushed in at once, and the copy that the host queued with it
// waits for the first buffer after the start, however long the stop lasts; so does the copy of an edit that the host
// told long before it. The user then edits the same control on the page, or the host loads a state, shortly or long
// after the edit; then the host starts. The later change stays.
TEST(ThreadsPageVst3, AChangeWinsOverAHostCopyHeldAcrossAStopOfAnyLength) {
    struct Case {
        bool load;
        std::chrono::milliseconds pause;
        bool olderEdit;
    };
    const Case cases[] = {{false, 100ms, false}, {false, 600ms, false}, {true, 100ms, false},
                          {true, 600ms, false},  {false, 100ms, true},  {true, 100ms, true}};
    for (const auto& [load, pause, olderEdit] : cases) {
        SCOPED_TRACE(testing::Message() << (load ? "load" : "page edit") << " after " << pause.count() << " ms"
                                        << (olderEdit ? ", an older edit told long before" : ""));
        PageVst3Rig rig;
        ASSERT_EQ(rig.component->setActive(true), kResultOk);
        rig.settle();
        const std::string before = rig.state();
        const double wanted = load ? rig.controller->getParamNormalized(kParamCutoffA) : 0.8;
        if (olderEdit) {
            rig.hostEdit(kParamCutoffA, 0.45);
            rig.settle();
            std::this_thread::sleep_for(600ms);
        }
        rig.hostEdit(kParamCutoffA, 0.3);
        rig.settle();
        std::this_thread::sleep_for(pause);
        rig.settle();
        if (load)
            EXPECT_TRUE(rig.load(before));
        else
            rig.pageEdit(kParamCutoffA, 0.8);
        rig.settle();
        rig.processor->setProcessing(true);
        for (int buffer = 0; buffer < 20; ++buffer) rig.process();
        rig.settle();
        EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), wanted, 1e-6) << "controller";
        EXPECT_NEAR(rig.saved(), wanted, 1e-6) << "save";
    }
}

// A flush waits for the next buffer: processing has started and the first buffer has yet to come, or the host has just
// stopped on its audio thread, as it does to restart. The user changes values on the page meanwhile, with a patch or a
// click; then the host automates a control, and passes its edits on a few buffers late, in the order told. The
// instrument's report of the patch that the first buffer carries out holds the host's own last value, which is no echo
// when the host's copy of it comes: the host's last edit is the newest.
TEST(ThreadsPageVst3, TheHostsLastEditWinsAfterAPageChangeWhileAFlushWaits) {
    enum class Change { None, Patch, SameControl, OtherControl };
    for (const bool restart : {false, true})
        for (const Change change : {Change::None, Change::Patch, Change::SameControl, Change::OtherControl}) {
            SCOPED_TRACE(testing::Message() << (restart ? "stop on the audio thread" : "start without a buffer")
                                            << ", change " << static_cast<int>(change));
            PageVst3Rig rig;
            ASSERT_EQ(rig.component->setActive(true), kResultOk);
            rig.settle();
            rig.processor->setProcessing(true);
            if (restart) {
                for (int buffer = 0; buffer < 20; ++buffer) rig.process();
                std::thread([&] { rig.processor->setProcessing(false); }).join();
            }
            if (change == Change::Patch) rig.patch(kParamCutoffA, 0.2);
            if (change == Change::SameControl) rig.pageEdit(kParamCutoffA, 0.6);
            if (change == Change::OtherControl) rig.pageEdit(kParamResonanceA, 0.6);
            rig.settle();
            rig.hostEdit(kParamCutoffA, 0.12, 3);
            rig.hostEdit(kParamCutoffA, 0.33);
            rig.hostEdit(kParamCutoffA, 0.89);
            for (int buffer = 0; buffer < 6; ++buffer) rig.process();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), 0.89, 1e-6) << "controller";
            rig.settle();
            EXPECT_NEAR(rig.saved(), 0.89, 1e-6) << "save";
        }
}

// The host stops on its audio thread, as it does to restart, and tells an edit while stopped, to the controller only;
// a while later the user loads a patch, or edits the same control, on the page. The page's change is the newer,
// however long the host waited before it and after the stop.
TEST(ThreadsPageVst3, APageChangeWinsOverAHostEditToldWhileAStopOnTheAudioThreadLasts) {
    for (const bool patch : {true, false})
        for (const auto& [afterStop, pause] :
             {std::pair{0ms, 0ms}, {0ms, 400ms}, {0ms, 600ms}, {400ms, 0ms}, {150ms, 150ms}}) {
            SCOPED_TRACE(testing::Message() << (patch ? "patch" : "page edit") << " told " << afterStop.count()
                                            << " ms after the stop, changed " << pause.count() << " ms later");
            PageVst3Rig rig;
            rig.play();
            std::thread([&] { rig.processor->setProcessing(false); }).join();
            std::this_thread::sleep_for(afterStop);
            std::thread([&] { rig.controller->setParamNormalized(kParamResonanceA, 0.31); }).join();
            std::this_thread::sleep_for(pause);
            if (patch)
                rig.patch(kParamResonanceA, 0.53);
            else
                rig.pageEdit(kParamResonanceA, 0.53);
            rig.settle();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamResonanceA), 0.53, 1e-6) << "controller";
            EXPECT_NEAR(rig.saved(kParamResonanceA), 0.53, 1e-6) << "save";
            rig.processor->setProcessing(true);
            for (int buffer = 0; buffer < 6; ++buffer) rig.process();
            rig.settle();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamResonanceA), 0.53, 1e-6) << "controller, playing";
            EXPECT_NEAR(rig.saved(kParamResonanceA), 0.53, 1e-6) << "save, playing";
        }
}

// The host tells the controller of an edit that it never passes on, and is long past passing it on, so the instrument's
// own value shows again. The host then loads a state and reads the instrument's values anew, or its automation sets
// another value with a buffer and tells the controller nothing; and the user loads a patch that sets the value of the
// edit. That is news to the host, and the host hears of it.
TEST(ThreadsPageVst3, TheHostHearsOfAPatchThatSetsAValueItToldOnceItKnowsAnother) {
    for (const bool load : {true, false})
        for (const bool playing : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (load ? "load" : "automation with a buffer only") << (playing ? ", playing" : ", stopped"));
            PageVst3Rig rig;
            rig.play();
            const std::string before = rig.state();
            const double shown = rig.controller->getParamNormalized(kParamCutoffA);
            constexpr double kTold = 0.25;
            rig.controller->setParamNormalized(kParamCutoffA, kTold);  // and never queued
            for (int buffer = 0; buffer < 20; ++buffer) rig.process();
            std::this_thread::sleep_for(600ms);
            for (int buffer = 0; buffer < 20; ++buffer) rig.process();
            rig.settle();
            ASSERT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), shown, 1e-6) << "long past";
            if (load) {
                EXPECT_TRUE(rig.load(before));
            } else {
                rig.changes.add(kParamCutoffA, 0, 0.5);
                for (int buffer = 0; buffer < 4; ++buffer) rig.process();
            }
            if (!playing) rig.processor->setProcessing(false);
            rig.settle();
            rig.host.calls.clear();
            rig.patch(kParamCutoffA, kTold);
            bool heard = false;
            for (int buffer = 0; playing && buffer < 4; ++buffer) {
                rig.process();
                for (const auto& queue : rig.reported.queues)
                    heard = heard || (queue.id == kParamCutoffA && std::abs(queue.points.back().second - kTold) < 1e-6);
            }
            rig.settle();
            for (const std::string& call : rig.host.calls) heard = heard || call == "values changed";
            EXPECT_NEAR(rig.saved(), kTold, 1e-6) << "save";
            EXPECT_TRUE(heard) << "the host was not told of the patch";
        }
}

}  // namespace
}  // namespace virela::test

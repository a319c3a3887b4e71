#include <chrono>
#include <thread>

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
    void process() {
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
    double saved() const {
        Stream stream;
        EXPECT_EQ(component->getState(&stream), kResultOk);
        Vst3Rig reader;
        EXPECT_TRUE(reader.loadState(stream.bytes));
        return reader.controller->getParamNormalized(kParamCutoffA);
    }

    HeadlessScreen screen;
    HostObject host;
    EventList events;
    ParameterChanges changes, reported;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<IPlugView> view;
};

// The host's edit waits for a buffer wherever one may come at any moment, and the user then changes the same value on
// the page, with a click or with a patch that sets the value that the instrument had before the host's edit. The
// page's change is the newer and stays, in the controller, in a save and in the instrument, even once buffers bring
// the host's queued copy of its older edit. An edit of the host's after that wins again.
TEST(ThreadsPageVst3, AnEditOnThePageWinsOverTheHostsOlderEditThatWaitsForABuffer) {
    enum class Before { ActivationWithoutAWord, StartOnTheMainThread, StopOnAnAudioThread, StopOnTheMainThread };
    constexpr double kHost = 0.25, kClick = 0.75, kLater = 0.5;
    for (const bool patch : {false, true}) {
        for (const Before before : {Before::ActivationWithoutAWord, Before::StartOnTheMainThread,
                                    Before::StopOnAnAudioThread, Before::StopOnTheMainThread}) {
            SCOPED_TRACE(testing::Message() << (patch ? "patch, " : "click, ") << static_cast<int>(before));
            PageVst3Rig rig;
            const double page = patch ? rig.controller->getParamNormalized(kParamCutoffA) : kClick;
            ASSERT_GT(std::abs(page - kHost), 0.01);
            ASSERT_EQ(rig.component->setActive(true), kResultOk);
            if (before != Before::ActivationWithoutAWord) {
                rig.processor->setProcessing(true);
                for (int buffer = 0; buffer < 20; ++buffer) rig.process();
                if (before == Before::StopOnAnAudioThread)
                    std::thread([&] { rig.processor->setProcessing(false); }).join();
                else
                    rig.processor->setProcessing(false);
                if (before == Before::StartOnTheMainThread) rig.processor->setProcessing(true);
            }
            std::this_thread::sleep_for(300ms);  // the start or the stop has lasted
            rig.settle();

            rig.controller->setParamNormalized(kParamCutoffA, kHost);
            rig.settle();
            if (patch)
                rig.screen.post(pageMessage("__applyPatch", resources::defaultPatch()));
            else
                rig.screen.post(pageMessage(paramSpecs[kParamCutoffA].key, kClick));
            rig.settle();
            std::this_thread::sleep_for(300ms);
            rig.settle();
            EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), page, 1e-6);
            EXPECT_NEAR(rig.saved(), page, 1e-6);

            if (before != Before::StopOnTheMainThread) {
                rig.processor->setProcessing(true);
                rig.changes.add(kParamCutoffA, 0, kHost);  // what the host queued with its edit
                for (int buffer = 0; buffer < 20; ++buffer) rig.process();
                rig.settle();
                EXPECT_NEAR(rig.controller->getParamNormalized(kParamCutoffA), page, 1e-6);
                EXPECT_NEAR(rig.saved(), page, 1e-6);
            }
            rig.controller->setParamNormalized(kParamCutoffA, kLater);
            rig.settle();
            EXPECT_NEAR(rig.saved(), kLater, 1e-6);
        }
    }
}

}  // namespace
}  // namespace virela::test

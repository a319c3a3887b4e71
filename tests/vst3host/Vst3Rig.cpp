/*
 * Loads the built plug-in module and drives one instance of it through the calls a VST3 host
 * makes. The constructor creates and initialises the instance, activate() readies it for audio,
 * and each process() hands over whatever the test has put into the rig's queues. Setup that cannot
 * go on throws, while an unexpected result from a later call is recorded as a test failure and the
 * test carries on.
 */
#include "tests/vst3host/Vst3Rig.h"

#include "platform/Folders.h"
#include "platform/Paths.h"

namespace virela::test {

// The first call loads the module and all later ones share it, so it stays loaded while rigs come
// and go.
const platform::SharedLibrary& builtVst3Module() {
    static const platform::SharedLibrary module(platform::joinPath(platform::moduleFolder(), "virela.vst3"));
    return module;
}

IPtr<IPluginFactory3> builtVst3Factory() {
    const auto getFactory = builtVst3Module().find<IPluginFactory*()>("GetPluginFactory");
    if (!getFactory) throw std::runtime_error("the VST3 module did not load");
    return query<IPluginFactory3>(owned(getFactory()), IPluginFactory3_iid);
}

Vst3Rig::Vst3Rig() {
    const auto factory = builtVst3Factory();
    PClassInfo info;
    factory->getClassInfo(0, &info);
    void* created = nullptr;
    if (factory->createInstance(info.cid, Vst::IComponent_iid, &created) != kResultOk)
        throw std::runtime_error("the VST3 module made no instance");
    component = owned(static_cast<Vst::IComponent*>(created));
    // Both interfaces are queried from the component itself, so one object serves as component,
    // processor and controller.
    processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);
    controller = query<Vst::IEditController>(component, Vst::IEditController_iid);
    EXPECT_EQ(component->initialize(host.context()), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(&host), kResultOk);
}

Vst3Rig::~Vst3Rig() {
    // The order matters: the instance is terminated while its interfaces are still held, then the
    // two extra references go. take() gives up the pointer without releasing it, so the explicit
    // release() returns the final count. Anything but 0 means that something still holds the
    // plug-in.
    component->terminate();
    processor = nullptr;
    controller = nullptr;
    EXPECT_EQ(component.take()->release(), 0u);
}

void Vst3Rig::activate(double sampleRate, int32 maxFrames) {
    // VST3 wants the setup while the component is inactive, and processing started only once it is
    // active.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxFrames, sampleRate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(processor->setProcessing(true), kResultOk);
}

void Vst3Rig::process(std::span<float> left, std::span<float> right, Vst::ProcessContext* context) {
    float* channels[] = {left.data(), right.data()};
    Vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    Vst::ProcessData data;
    data.numSamples = static_cast<int32>(left.size());
    // Empty spans make a call with no frames and no output bus, which still delivers events and
    // parameter changes.
    data.numOutputs = left.empty() ? 0 : 1;
    data.outputs = left.empty() ? nullptr : &output;
    data.inputEvents = &events;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &reported;
    data.processContext = context;
    // Cleared before the call so that it holds this buffer's changes alone; the two inputs are
    // cleared afterwards so that nothing is sent twice.
    reported.queues.clear();
    EXPECT_EQ(processor->process(data), kResultOk);
    events.events.clear();
    changes.queues.clear();
}

Vst::ParamID Vst3Rig::controllerId(int16 channel, Vst::CtrlNumber number) const {
    Vst::ParamID id = 0;
    const auto mapping = query<Vst::IMidiMapping>(component, Vst::IMidiMapping_iid);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, channel, number, id), kResultOk);
    return id;
}

std::string Vst3Rig::saveState() const {
    Stream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    return stream.bytes;
}

bool Vst3Rig::loadState(std::string state) const {
    Stream stream;
    stream.bytes = std::move(state);
    return component->setState(&stream) == kResultOk;
}

}  // namespace virela::test

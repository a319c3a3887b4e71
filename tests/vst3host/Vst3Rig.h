#pragma once

#include <span>

#include "platform/SharedLibrary.h"
#include "tests/vst3host/HostObjects.h"

namespace virela::test {

const platform::SharedLibrary& builtVst3Module();
IPtr<IPluginFactory3> builtVst3Factory();

// An initialised instance of the built VST3 module. When it goes, nothing may be left holding the plug-in or the host.
class Vst3Rig {
public:
    Vst3Rig();
    ~Vst3Rig();

    void activate(double sampleRate, int32 maxFrames);

    // Uses up `events` and `changes`, and leaves the plug-in's own changes in `reported`.
    void process(std::span<float> left, std::span<float> right, Vst::ProcessContext* context = nullptr);

    Vst::ParamID controllerId(int16 channel, Vst::CtrlNumber number) const;
    std::string saveState() const;
    bool loadState(std::string state) const;

    HostObject host;
    EventList events;
    ParameterChanges changes, reported;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
};

}  // namespace virela::test

#pragma once

#include "vst3/Bridge.h"

namespace virela::vst3 {

// The plug-in's audio half: buses, state and buffers. `process` and `setProcessing` may come on the audio thread.
class Processor : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IProcessContextRequirements {
public:
    // Room is kept for the values of a save and those of another thread's flush, both added after the host's.
    explicit Processor(Bridge& bridge) : bridge_(bridge), events_(kMaxEventsPerBuffer, 2 * bridge.paramCount()) {}

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID) override { return kResultFalse; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kNotImplemented; }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection direction) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection direction, int32 index,
                                  Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool) override;
    tresult PLUGIN_API setActive(TBool active) override;
    tresult PLUGIN_API setState(IBStream* stream) override;
    tresult PLUGIN_API getState(IBStream* stream) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 inputCount,
                                          Vst::SpeakerArrangement* outputs, int32 outputCount) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection direction, int32 index,
                                         Vst::SpeakerArrangement& arrangement) override;
    tresult PLUGIN_API canProcessSampleSize(int32 size) override { return resultOf(size == Vst::kSample32); }
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool processing) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    // A looping envelope or a held pedal can sound for ever.
    uint32 PLUGIN_API getTailSamples() override { return Vst::kInfiniteTail; }

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override {
        return kNeedTransportState | kNeedTempo | kNeedProjectTimeMusic;
    }

protected:
    ~Processor() = default;

private:
    static constexpr std::size_t kMaxEventsPerBuffer = 4096;

    bool deliver(const Vst::ProcessData& data, float** channels);
    // With the instrument held for this buffer.
    void flushHeld(const clap_output_events_t& out);
    void render(const Vst::ProcessData& data, float** channels, const clap_output_events_t& out);
    void settleValues();

    Bridge& bridge_;
    InputEvents events_;
    // When the oldest values of `events_` were read.
    std::uint64_t loadsBeforeEvents_ = 0;
    std::uint64_t flushesBeforeEvents_ = 0;
    std::uint64_t saveRequestCarried_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t maxFrames_ = 1024;
};

}  // namespace virela::vst3

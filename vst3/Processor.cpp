#include "vst3/Processor.h"

#include <algorithm>
#include <limits>

#include "vst3/Strings.h"

namespace virela::vst3 {
namespace {

constexpr int32 kStereo = 2;

// Calls IBStream's `read` or `write` as a CLAP stream would: the bytes moved, or -1.
template <auto kTransfer>
std::int64_t transfer(void* stream, const void* buffer, std::uint64_t size) {
    const auto wanted = static_cast<int32>(std::min<std::uint64_t>(size, std::numeric_limits<int32>::max()));
    int32 moved = 0;
    // The end of a stream is a failure to some hosts and a short read to others.
    const tresult result = (static_cast<IBStream*>(stream)->*kTransfer)(const_cast<void*>(buffer), wanted, &moved);
    return result == kResultOk || result == kResultFalse ? std::clamp(moved, 0, wanted) : -1;
}

// Null unless there are two channels of floats to write to.
float** stereoChannels(const Vst::ProcessData& data) {
    if (data.numOutputs < 1 || !data.outputs || data.symbolicSampleSize != Vst::kSample32) return nullptr;
    float** channels = data.outputs[0].channelBuffers32;
    return data.outputs[0].numChannels >= kStereo && channels && channels[0] && channels[1] ? channels : nullptr;
}

}  // namespace

int32 Processor::getBusCount(Vst::MediaType type, Vst::BusDirection direction) {
    const bool audioOut = type == Vst::kAudio && direction == Vst::kOutput;
    const bool notesIn = type == Vst::kEvent && direction == Vst::kInput;
    return audioOut || notesIn ? 1 : 0;
}

tresult Processor::getBusInfo(Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& bus) {
    if (index < 0 || index >= getBusCount(type, direction)) return kInvalidArgument;
    ClapInstance& clap = bridge_.clap();
    bus = {.mediaType = type, .direction = direction, .busType = Vst::kMain, .flags = Vst::BusInfo::kDefaultActive};
    if (type == Vst::kAudio) {
        clap_audio_port_info_t port{};
        clap.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS).get(clap.plugin(), 0, false, &port);
        bus.channelCount = static_cast<int32>(port.channel_count);
        copyText(port.name, bus.name);
    } else {
        clap_note_port_info_t port{};
        clap.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS).get(clap.plugin(), 0, true, &port);
        const auto& info = clap.extension<ClapPluginAsVst3>(ClapPluginAsVst3::kId);
        bus.channelCount = static_cast<int32>(info.midiChannelCount(clap.plugin(), 0));
        copyText(port.name, bus.name);
    }
    return kResultOk;
}

tresult Processor::activateBus(Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool) {
    return index >= 0 && index < getBusCount(type, direction) ? kResultOk : kInvalidArgument;
}

tresult Processor::setActive(TBool active) {
    ClapInstance& clap = bridge_.clap();
    if (!active)
        clap.deactivate();
    else if (!clap.isActive() && !clap.activate(sampleRate_, maxFrames_))
        return kResultFalse;
    return kResultOk;
}

tresult Processor::setState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    const clap_istream_t in{stream, [](const clap_istream_t* self, void* buffer, std::uint64_t size) {
                                return transfer<&IBStream::read>(self->ctx, buffer, size);
                            }};
    return resultOf(bridge_.loadState(in));
}

tresult Processor::getState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    const clap_ostream_t out{stream, [](const clap_ostream_t* self, const void* buffer, std::uint64_t size) {
                                 return transfer<&IBStream::write>(self->ctx, buffer, size);
                             }};
    return resultOf(bridge_.saveState(out));
}

tresult Processor::setBusArrangements(Vst::SpeakerArrangement*, int32 inputCount, Vst::SpeakerArrangement* outputs,
                                      int32 outputCount) {
    return resultOf(inputCount == 0 && outputCount == 1 && outputs && outputs[0] == Vst::SpeakerArr::kStereo);
}

tresult Processor::getBusArrangement(Vst::BusDirection direction, int32 index, Vst::SpeakerArrangement& arrangement) {
    if (direction != Vst::kOutput || index != 0) return kInvalidArgument;
    arrangement = Vst::SpeakerArr::kStereo;
    return kResultOk;
}

uint32 Processor::getLatencySamples() {
    ClapInstance& clap = bridge_.clap();
    return clap.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY).get(clap.plugin());
}

tresult Processor::setupProcessing(Vst::ProcessSetup& setup) {
    if (setup.symbolicSampleSize != Vst::kSample32) return kResultFalse;
    const auto maxFrames = static_cast<std::uint32_t>(std::max(setup.maxSamplesPerBlock, 1));
    const bool changed = setup.sampleRate != sampleRate_ || maxFrames != maxFrames_;
    sampleRate_ = setup.sampleRate;
    maxFrames_ = maxFrames;
    // Some hosts activate first and set up afterwards.
    ClapInstance& clap = bridge_.clap();
    return resultOf(!changed || !clap.isActive() || clap.activate(sampleRate_, maxFrames_));
}

// Processing starts with the first buffer, as some hosts never announce it and others announce it long before. Hosts
// that stop on the thread that processes often start again at once, before the main thread could tell, and those that
// stop on the main thread may start again on an audio thread as soon.
tresult Processor::setProcessing(TBool processing) {
    ClapInstance& clap = bridge_.clap();
    if (!processing) bridge_.noteStopAnnounced();
    if (processing) {
        clap.announceProcessing();
    } else if (bridge_.isAudioThread()) {
        clap.pauseProcessing();
    } else {
        clap.putOffFlushes();
        clap.stopProcessing();
    }
    return kResultOk;
}

tresult Processor::process(Vst::ProcessData& data) {
    bridge_.noteBufferBegun();
    // Values put off from an earlier buffer that were read before a load go before this buffer's are read, which
    // may have been queued after the load.
    const std::uint64_t loadsBegun = bridge_.loadsBegun();
    const std::uint64_t flushesMade = bridge_.flushesMade();
    if (events_.list().size(&events_.list()) == 0 || bridge_.loadCameSince(loadsBeforeEvents_)) {
        events_.dropValuesIf([](clap_id, double) { return true; });
        loadsBeforeEvents_ = loadsBegun;
        flushesBeforeEvents_ = flushesMade;
    }
    events_.read(data);
    // The host's values are judged as they come. What a buffer could not deliver carries the bridge's own values too,
    // which the host never sent.
    events_.dropReadValuesIf([this](clap_id id, double normalized) { return bridge_.isOutdated(id, normalized); });
    float** channels = data.numSamples > 0 ? stereoChannels(data) : nullptr;
    if (deliver(data, channels)) {
        events_.clear();
        bridge_.noteValuesTaken(saveRequestCarried_);
    } else {
        events_.postpone();
    }
    if (channels) data.outputs[0].silenceFlags = 0;
    bridge_.noteBufferDone();
    return kResultOk;
}

// False when another thread's flush held the instrument, and the first buffer's notes must not be lost to it.
bool Processor::deliver(const Vst::ProcessData& data, float** channels) {
    ClapInstance& clap = bridge_.clap();
    const OutputEvents::Receiver receiver(bridge_.outputEvents(), data.outputParameterChanges);

    // A call that only carries parameters must not look like running audio, or edits would wait for more of it.
    const bool carriesSound = data.numSamples > 0 || (data.inputEvents && data.inputEvents->getEventCount() > 0);
    if (!carriesSound && clap.holdUnlessProcessing()) {
        flushHeld(receiver.list);
        return true;
    }
    if (clap.beginRendering()) {
        settleValues();
        render(data, channels, receiver.list);
        clap.endRendering();
        return true;
    }
    for (int32 i = 0; channels && i < kStereo; ++i) std::fill_n(channels[i], data.numSamples, 0.0f);
    if (clap.isActive() || !clap.holdUnlessProcessing()) return false;
    flushHeld(receiver.list);
    return true;
}

void Processor::flushHeld(const clap_output_events_t& out) {
    settleValues();
    bridge_.clap().flushHeld(events_.list(), out);
}

// Whatever the host queued before a load or another thread's flush must not undo it. A load wins over everything
// before it, and a flush's values are the newest of theirs, but for a save's: a flush drops those posted before it,
// so those that are left come after it, and last. A load drops them too, and those posted after it are left for the
// next buffer.
void Processor::settleValues() {
    if (bridge_.loadCameSince(loadsBeforeEvents_)) {
        events_.dropValuesIf([](clap_id, double) { return true; });
        return;
    }
    bridge_.addValuesFlushedSince(events_, flushesBeforeEvents_);
    saveRequestCarried_ = bridge_.addValuesForSave(events_, saveRequestCarried_);
}

void Processor::render(const Vst::ProcessData& data, float** channels, const clap_output_events_t& out) {
    const auto transport = data.processContext ? toClapTransport(*data.processContext) : clap_event_transport_t{};
    clap_audio_buffer_t output{.data32 = channels, .channel_count = kStereo};
    const clap_process_t process{.steady_time = -1,
                                 .frames_count = static_cast<std::uint32_t>(std::max(data.numSamples, 0)),
                                 .transport = data.processContext ? &transport : nullptr,
                                 .audio_outputs = &output,
                                 .audio_outputs_count = channels ? 1u : 0u,
                                 .in_events = &events_.list(),
                                 .out_events = &out};
    const clap_plugin_t* plugin = bridge_.clap().plugin();
    plugin->process(plugin, &process);
}

}  // namespace virela::vst3

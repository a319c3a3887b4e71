/*
 * Drives one host buffer through the engine: transport first, then sound rendered in pieces
 * between the events, then the outgoing parameter events and the counters that run on frames.
 * Outside a buffer, paramsFlush handles events in the same way without rendering. Both share
 * events_ and the engine, and processing_ tells a flush whether the plug-in is processing.
 */
#include "plugin/host/AudioCallback.h"

#include <algorithm>

#include "base/Saturate.h"

namespace virela {
namespace {

constexpr double kFeedRateHz = 30.0;

HostTransport readTransport(const clap_event_transport_t& transport) {
    HostTransport host;
    host.playing = (transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    if (transport.flags & CLAP_TRANSPORT_HAS_TEMPO) host.tempo = transport.tempo;
    // The position is fixed point, so dividing by the factor gives beats: half the factor is 0.5.
    if (transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        host.beats = static_cast<double>(transport.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    return host;
}

template <typename Handler>
void forEachEvent(const clap_input_events_t* events, Handler handle) {
    const std::uint32_t count = events ? events->size(events) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const clap_event_header_t* event = events->get(events, i)) handle(*event);
}

// The left and the right channel, or null when the host offers no such pair.
float* const* stereoOutput(const clap_process_t& process) {
    if (process.audio_outputs_count == 0 || !process.audio_outputs) return nullptr;
    const clap_audio_buffer_t& port = process.audio_outputs[0];
    // data32 is null when the host hands over 64-bit buffers alone; then events are still handled
    // but nothing is rendered.
    return port.channel_count >= 2 && port.data32 && port.data32[0] && port.data32[1] ? port.data32 : nullptr;
}

}  // namespace

void AudioCallback::setProcessing(bool processing) {
    processing_.store(processing);
    core_.engine.setProcessing(processing);
}

void AudioCallback::process(const clap_process_t& process) {
    const std::uint32_t frames = process.frames_count;
    if (process.transport) core_.engine.setTransport(readTransport(*process.transport), frames);
    renderBetweenEvents(process);
    core_.hostParams.emitOutputEvents(process.out_events, frames);
    core_.engine.postLoad().countDown(frames);
    refreshFeed(frames);
    if (core_.engine.snapshots().snapshotPushWanted()) core_.host.requestCallback();
}

void AudioCallback::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) {
    forEachEvent(in, [this](const clap_event_header_t& event) { events_.handleEvent(event); });
    const bool processing = processing_.load();
    // With no block to pick up the new values, they are marked for later and a callback is asked
    // for.
    if (!processing) {
        snapshotSyncWanted_.raise();
        core_.host.requestCallback();
    }
    core_.hostParams.emitOutputEvents(out, processing ? std::optional(0u) : std::nullopt);
    core_.engine.postLoad().countDown(0);
}

// An event that is late in the list or beyond the buffer is still handled, in the order of the list.
void AudioCallback::renderBetweenEvents(const clap_process_t& process) {
    float* const* output = stereoOutput(process);
    std::uint32_t rendered = 0;
    const auto renderUntil = [&](std::uint32_t frame) {
        if (!output || frame <= rendered) return;
        core_.engine.render(output[0] + rendered, output[1] + rendered, frame - rendered);
        rendered = frame;
    };
    // With 512 frames and events at 100, 60 and 900, this renders 0 to 100, handles the second
    // event at 100 and renders up to 512 before the third.
    forEachEvent(process.in_events, [&](const clap_event_header_t& event) {
        renderUntil(std::min(event.time, process.frames_count));
        events_.handleEvent(event);
    });
    renderUntil(process.frames_count);
    // A set bit would tell the host that the channel repeats one value, which rendered sound does
    // not.
    if (output) process.audio_outputs[0].constant_mask = 0;
}

void AudioCallback::refreshFeed(std::uint32_t frames) {
    feedFrameCounter_ += frames;
    // At 48000 Hz the feed is due after 1600 frames, so with blocks of 512 it is refreshed on the
    // fourth, at 2048. The surplus is dropped, not carried over.
    if (feedFrameCounter_ < saturateCast<std::uint64_t>(core_.engine.sampleRate() / kFeedRateHz)) return;
    feedFrameCounter_ = 0;
    core_.engine.refreshFeed(core_.uiFeed);
}

}  // namespace virela

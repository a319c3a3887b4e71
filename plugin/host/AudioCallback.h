#pragma once

#include <cstdint>

#include "base/Atomics.h"
#include "base/Clap.h"
#include "plugin/PluginCore.h"
#include "plugin/host/HostEvents.h"

namespace virela {

// Serves the host's buffers and parameter flushes. Audio thread, or the main thread while the plug-in is inactive.
class AudioCallback {
public:
    explicit AudioCallback(PluginCore& core)
        : core_(core), events_(core.engine, core.uiFeed, core.hostParams, core.midiLearn) {}

    void setProcessing(bool processing);
    void process(const clap_process_t& process);
    void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out);

    // Any thread: whether a flush has changed values that no block will carry into the morph sides.
    bool takeSnapshotSyncWanted() { return snapshotSyncWanted_.take(); }

private:
    void renderBetweenEvents(const clap_process_t& process);
    void refreshFeed(std::uint32_t frames);

    PluginCore& core_;
    HostEvents events_;
    Shared<bool> processing_;
    Mark snapshotSyncWanted_;
    std::uint64_t feedFrameCounter_ = 0;
};

}  // namespace virela

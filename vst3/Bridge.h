#pragma once

#include <map>

#include "vst3/ClapInstance.h"
#include "vst3/InputEvents.h"
#include "vst3/OutputEvents.h"

namespace virela::vst3 {

// What the processor, the controller and the view of one plug-in share: the instrument, and the main-thread work that
// keeps it and the host in step.
class Bridge {
public:
    explicit Bridge(const clap_plugin_factory_t& factory);

    ClapInstance& clap() { return clap_; }
    std::uint32_t paramCount() const { return paramCount_; }

    // The thread that processes.
    OutputEvents& outputEvents() { return outputEvents_; }
    bool isEcho(clap_id id, double normalized) const {
        return outputEvents_.isEcho(id, normalized, buffersDone_.load());
    }
    void noteBufferDone() { buffersDone_.store(buffersDone_.load() + 1); }

    // The rest is for the main thread.
    void setHandler(Vst::IComponentHandler* handler) { handler_ = handler; }

    // A host tells the controller of a change at once, and the processor with a later buffer. Until that has come, the
    // value that was announced is the one shown.
    void announceValue(clap_id id, double normalized);
    double shownValue(clap_id id) const;
    void forgetAnnouncedValues() { announced_.clear(); }

    // Serves the instrument's requests and timers, and passes its news on to the host.
    void idle();

private:
    struct Announced {
        double value;
        std::uint64_t atBuffer;
    };

    void flushIfStopped();
    void reportToHost(Vst::IComponentHandler& handler);

    ClapInstance clap_;
    std::uint32_t paramCount_;
    OutputEvents outputEvents_;
    InputEvents flushEvents_;
    Shared<std::uint64_t> buffersDone_;
    std::map<clap_id, Announced> announced_;
    IPtr<Vst::IComponentHandler> handler_;
    bool idling_ = false;
};

}  // namespace virela::vst3

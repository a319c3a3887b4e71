#pragma once

#include <array>
#include <map>
#include <vector>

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
    // An echo of the instrument's own edit, or an edit that the host queued before a state was loaded.
    bool isOutdated(clap_id id, double normalized) const;
    void noteBufferDone() { buffersDone_.store(buffersDone_.load() + 1); }

    // The rest is for the main thread.
    void setHandler(Vst::IComponentHandler* handler) { handler_ = handler; }

    // A host tells the controller of a change at once, and the processor with a later buffer. Until that has come, the
    // value that was announced is the one shown.
    void announceValue(clap_id id, double normalized);
    double shownValue(clap_id id) const;
    // Before a state is saved: the instrument takes every value that is shown.
    void deliverShownValues();
    // Around a state load, which wins over the values that were announced before it, and over the buffers that may
    // still carry them.
    void supersedeAnnouncedValues();
    void loadFinished(bool loaded);

    // Serves the instrument's requests and timers, and passes its news on to the host.
    void idle();

private:
    // A host queues some of the values that it announces and not others, so any of them may come with a buffer.
    static constexpr std::size_t kValuesKept = 4;
    struct Announced {
        double value;
        std::uint64_t atBuffer;
        bool delivered;
        std::vector<double> earlier;  // announced before it, since the last buffers that could carry them
    };
    // What the host may still pass on from before a load.
    struct Superseded {
        std::array<Shared<float>, kValuesKept> values;  // as hosts keep them; NaN where there is none
        Shared<std::uint64_t> dueBefore;
    };

    static void supersede(Superseded& superseded, float value, std::uint64_t buffersDone);
    bool isCarried(const Announced& announced) const;
    void flushIfStopped();
    void markDelivered();
    void reportToHost(Vst::IComponentHandler& handler);

    ClapInstance clap_;
    std::uint32_t paramCount_;
    OutputEvents outputEvents_;
    InputEvents flushEvents_;
    Shared<std::uint64_t> buffersDone_;
    std::map<clap_id, Announced> announced_;
    std::vector<Superseded> superseded_;
    IPtr<Vst::IComponentHandler> handler_;
    bool idling_ = false;
};

}  // namespace virela::vst3

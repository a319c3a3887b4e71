#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "base/Atomics.h"
#include "base/Clap.h"
#include "vst3/HostLag.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

// Carries the instrument's parameter events to the host. CLAP reports the editor's gestures on the audio thread and
// VST3 wants them on the main thread, so each parameter keeps its latest state between the two; nothing can overflow.
class OutputEvents {
public:
    OutputEvents(std::size_t paramCount, const HostLag& lag);
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    // For the thread that is processing or flushing. Values that the instrument changes by itself go into `changes`.
    struct Receiver {
        Receiver(OutputEvents& owner, Vst::IParameterChanges* hostChanges);
        Receiver(const Receiver&) = delete;

        OutputEvents& events;
        Vst::IParameterChanges* changes;
        clap_output_events_t list;
    };

    // A host sends each value that the instrument reported back, with a buffer or to the controller, and perhaps late.
    // By then the instrument may have moved on, and the old value would take back the newer edit and count as
    // automation, which undo leaves alone. The controller may be told the last report, or an older one for as long as
    // the host may still be sending it back after what took its place; after that, a value that meets an older report
    // is the host's own edit, or its user's. Any thread.
    bool isEcho(clap_id id, double normalized) const;
    // A buffer may bring back the last report, or a report that the host sent back to the controller, which it passes
    // on as it does its own edits; an older report only for as long as the controller may be told it. Any other value
    // is the host's own, even one that the instrument reported before and has moved away from since: the host's
    // automation or its user. A value that the host queues with the first buffer after telling the controller is its
    // own edit: an echo comes back from a buffer that has gone already. The thread that processes, with the buffers
    // done before its own.
    bool isEchoInBuffer(clap_id id, double normalized, std::uint64_t buffersDone) const;
    // A report that the host sent back to the controller, with the buffers done by then. Main thread, or one acting
    // for it.
    void noteSentBack(clap_id id, double normalized, std::uint64_t buffersDone);
    // The last report came back in a buffer: the host has passed it on. The thread that processes.
    void notePassedOn(clap_id id, double normalized);
    // The host has set a value of its own, or a load has set them all. That replaces the instrument's reports as a
    // newer report would: the last one may still come back for as long after the first value that replaced it, unless
    // the host has passed it on already, and what comes after that is the host's own.
    void replaceReports(clap_id id);
    void replaceAllReports();

    // What the host knows of a value: it set the value itself, was told it, or read it after a rescan or its own load.
    // Any thread.
    void noteKnownToHost(clap_id id, double normalized);
    // The host told this value last, after the instrument's last report, and no buffer has passed it on yet. The
    // instrument that reports it while the host still knows that value tells the host nothing new, and the host's copy
    // that is still to come is no echo of it. Set once, before any buffer; any thread.
    std::function<bool(clap_id id, double normalized)> isHostsWaitingValue;

    // Main thread. The editor's gestures are told as the idles come, and the host may have set the value itself since
    // the instrument reported it, and pass that on as its own: the old value would take it back. So an edit is told
    // with the value that the controller shows then, `current` (without it, the edit's own), and not at all when the
    // host knows that value already. While the host's own value is still on its way to the instrument, which refuses
    // it for a control that the editor holds, `current` has none, and the edit waits for a later idle.
    void reportGestures(Vst::IComponentHandler& handler,
                        const std::function<std::optional<double>(clap_id)>& current = nullptr);
    // True when values changed that no buffer could carry, so that the host has to read them all again.
    bool takeUnreported() { return unreported_.take(); }

private:
    // A drag reports a value at every idle.
    static constexpr std::size_t kReportsKept = 64;
    struct Param {
        Shared<bool> gestureOpen;
        MarkedValue<double> edit;
        // What was reported since the host last could have sent it back, as hosts keep it: some keep only a float.
        std::array<Shared<float>, kReportsKept> reported;
        // When each report gave way to the next; the last one's is long past.
        std::array<SharedMoment, kReportsKept> supersededAt;
        std::atomic<std::uint32_t> reports{0};
        Shared<float> lastReported;
        SharedMoment lastReport;  // or when a value of the host's replaced it
        Shared<bool> lastReplaced, lastPassedOn;
        // The copies that the host may pass on as its own edits, and the first buffer that may bring each of them.
        std::array<Shared<float>, kReportsKept> expected;
        std::array<Shared<std::uint64_t>, kReportsKept> expectedFrom;
        std::atomic<std::uint32_t> expectations{0};
        SharedMoment lastExpected;
        Shared<float> knownToHost;  // as hosts keep it; none when not known
        // Main thread: the host is in an edit, and the edit of the editor's that waits to be told.
        bool hostIsEditing = false;
        std::optional<double> waitingEdit;
    };

    void receive(const clap_event_header_t& event, Vst::IParameterChanges* changes);
    void receiveValue(const clap_event_param_value_t& event, Vst::IParameterChanges* changes);
    // The thread that processes or flushes, and the main thread.
    void noteReported(Param& param, double normalized);
    void noteExpected(Param& param, double normalized, std::uint64_t fromBuffer);
    // Any thread.
    bool isRecentOlderReport(const Param& param, float value) const;

    const HostLag& lag_;
    std::vector<Param> params_;
    Mark gestureNews_;
    Mark unreported_;
};

}  // namespace virela::vst3

#pragma once

#include <vector>

#include "base/Atomics.h"
#include "base/Clap.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

// Carries the instrument's parameter events to the host. CLAP reports the editor's gestures on the audio thread and
// VST3 wants them on the main thread, so each parameter keeps its latest state between the two; nothing can overflow.
class OutputEvents {
public:
    explicit OutputEvents(std::size_t paramCount);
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

    // A host sends each edit back with a buffer soon after it was told. By then the editor may have moved on, and the
    // old value would take back the newer edit and count as automation, which undo leaves alone.
    bool isEcho(clap_id id, double normalized, std::uint64_t buffersDone) const;

    // Main thread.
    void reportGestures(Vst::IComponentHandler& handler, std::uint64_t buffersDone);
    // True when values changed that no buffer could carry, so that the host has to read them all again.
    bool takeUnreported() { return unreported_.take(); }

private:
    struct Param {
        Shared<bool> gestureOpen;
        MarkedValue<double> edit;
        Shared<float> reportedEdit;  // some hosts keep no more than a float
        Shared<std::uint64_t> echoDueBefore;
        bool hostIsEditing = false;  // main thread
    };

    void receive(const clap_event_header_t& event, Vst::IParameterChanges* changes);
    void receiveValue(const clap_event_param_value_t& event, Vst::IParameterChanges* changes);

    std::vector<Param> params_;
    Mark gestureNews_;
    Mark unreported_;
};

}  // namespace virela::vst3

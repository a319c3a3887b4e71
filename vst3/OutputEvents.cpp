/*
 * Logs what the instrument reports, tells the host of it, and judges whether a value from the host
 * is only a copy of such a report. A value goes out with the buffer's changes, or, inside a
 * gesture, waits until reportGestures tells it on the main thread. Either way noteReported logs it
 * first. The echo checks read that log until the host's lag has run out or replaceReports closes
 * it.
 */
#include "vst3/OutputEvents.h"

#include <limits>
#include <utility>

namespace virela::vst3 {
namespace {

// NaN equals nothing, itself included, so an empty slot matches no value, and a parameter whose
// knownToHost is unset counts as changed in reportGestures.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

}  // namespace

OutputEvents::OutputEvents(std::size_t paramCount, const HostLag& lag) : lag_(lag), params_(paramCount) {
    for (Param& param : params_) {
        for (Shared<float>& reported : param.reported) reported.store(kNone);
        for (Shared<float>& expected : param.expected) expected.store(kNone);
        param.lastReported.store(kNone);
        param.knownToHost.store(kNone);
    }
}

// The list carries this object's address as its ctx, so the receiver must stay in place while the
// list is in use.
OutputEvents::Receiver::Receiver(OutputEvents& owner, Vst::IParameterChanges* hostChanges)
    : events(owner),
      changes(hostChanges),
      list{this, [](const clap_output_events_t* out, const clap_event_header_t* event) {
               const auto& self = *static_cast<const Receiver*>(out->ctx);
               self.events.receive(*event, self.changes);
               return true;
           }} {}

void OutputEvents::receive(const clap_event_header_t& event, Vst::IParameterChanges* changes) {
    if (event.type == CLAP_EVENT_PARAM_VALUE) {
        receiveValue(reinterpret_cast<const clap_event_param_value_t&>(event), changes);
    } else if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.type == CLAP_EVENT_PARAM_GESTURE_END) {
        const clap_id id = reinterpret_cast<const clap_event_param_gesture_t&>(event).param_id;
        // Only the latest state is kept. After a begin and an end between two idles the flag is
        // false, and reportGestures still puts a begin and an end around the edit.
        params_[id].gestureOpen.store(event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN);
        gestureNews_.raise();
    }
}

void OutputEvents::receiveValue(const clap_event_param_value_t& event, Vst::IParameterChanges* changes) {
    Param& param = params_[event.param_id];
    if (param.gestureOpen.load() && !(event.header.flags & CLAP_EVENT_DONT_RECORD)) {
        param.edit.post(event.value);
        gestureNews_.raise();
        return;
    }
    // Going on would clear lastReplaced in noteReported and let the host's own copy, still to
    // come, pass for an echo.
    if (param.lastReplaced.load() && param.knownToHost.load() == static_cast<float>(event.value) &&
        isHostsWaitingValue && isHostsWaitingValue(event.param_id, event.value))
        return;
    noteReported(param, event.value);
    int32 index = 0;
    Vst::IParamValueQueue* queue = changes ? changes->addParameterData(event.param_id, index) : nullptr;
    if (!queue || queue->addPoint(static_cast<int32>(event.header.time), event.value, index) != kResultOk)
        unreported_.raise();
    else
        param.knownToHost.store(static_cast<float>(event.value));
}

// Reports of the last while stay, so that a host that sends them back out of step finds each of them. The report
// before this one gives way to it now. The counter wraps at a multiple of the slots, so the slot before the first
// is the last.
void OutputEvents::noteReported(Param& param, double normalized) {
    const HostLag::Moment now = lag_.now();
    if (lag_.isLongPast(param.lastReport.load()))
        for (Shared<float>& reported : param.reported) reported.store(kNone);
    const std::uint32_t report = param.reports.fetch_add(1);
    param.supersededAt[report % kReportsKept].clear();
    // Report 70 goes into slot 6 and stamps slot 5, where report 69 is. For report 0 the sum wraps
    // to 4294967295, which gives slot 63.
    param.supersededAt[(report - 1) % kReportsKept].store(now);
    param.reported[report % kReportsKept].store(static_cast<float>(normalized));
    param.lastReported.store(static_cast<float>(normalized));
    param.lastReport.store(now);
    param.lastReplaced.store(false);
    param.lastPassedOn.store(false);
}

bool OutputEvents::isRecentOlderReport(const Param& param, float value) const {
    if (lag_.isLongPast(param.lastReport.load())) return false;
    // The last report's moment is cleared, so it does not match here; callers compare lastReported
    // themselves.
    for (std::size_t slot = 0; slot < kReportsKept; ++slot)
        if (param.reported[slot].load() == value && !lag_.isLongPast(param.supersededAt[slot].load())) return true;
    return false;
}

// The first buffer that may bring the copy is written before the copy, and read after it, so that a copy read is never
// taken for an older one's.
void OutputEvents::noteExpected(Param& param, double normalized, std::uint64_t fromBuffer) {
    if (lag_.isLongPast(param.lastExpected.load()))
        for (Shared<float>& expected : param.expected) expected.store(kNone);
    const std::uint32_t slot = param.expectations.fetch_add(1) % kReportsKept;
    param.expectedFrom[slot].store(fromBuffer);
    param.expected[slot].store(static_cast<float>(normalized));
    param.lastExpected.store(lag_.now());
}

void OutputEvents::noteSentBack(clap_id id, double normalized, std::uint64_t buffersDone) {
    // With 10 buffers done, the copy counts from 11. The next buffer asks with 10, so this copy
    // does not make its value an echo; the one after asks with 11, and it may.
    if (id < params_.size()) noteExpected(params_[id], normalized, buffersDone + 1);
}

bool OutputEvents::isEchoInBuffer(clap_id id, double normalized, std::uint64_t buffersDone) const {
    if (id >= params_.size()) return false;
    const Param& param = params_[id];
    const auto value = static_cast<float>(normalized);
    // A fresh last report needs no noted copy. An older report, or the last one after its time,
    // needs one that this buffer may already bring.
    if (!lag_.isLongPast(param.lastReport.load()) && param.lastReported.load() == value) return true;
    if (lag_.isLongPast(param.lastExpected.load())) return false;
    if (param.lastReported.load() != value && !isRecentOlderReport(param, value)) return false;
    for (std::size_t slot = 0; slot < kReportsKept; ++slot)
        if (param.expected[slot].load() == value && param.expectedFrom[slot].load() <= buffersDone) return true;
    return false;
}

bool OutputEvents::isEcho(clap_id id, double normalized) const {
    if (id >= params_.size() || lag_.isLongPast(params_[id].lastReport.load())) return false;
    const Param& param = params_[id];
    const auto value = static_cast<float>(normalized);
    return param.lastReported.load() == value || isRecentOlderReport(param, value);
}

void OutputEvents::notePassedOn(clap_id id, double normalized) {
    if (id < params_.size() && params_[id].lastReported.load() == static_cast<float>(normalized))
        params_[id].lastPassedOn.store(true);
}

void OutputEvents::replaceReports(clap_id id) {
    Param& param = params_[id];
    // The first replacement of a fresh report restarts its time, once. Later ones return here
    // while that runs, so that a stream of automation cannot prolong it. After that, or if the
    // report was passed on before, both moments are cleared and nothing counts as an echo.
    if (param.lastReplaced.exchange(true) && !lag_.isLongPast(param.lastReport.load())) return;
    if (param.lastPassedOn.load() || lag_.isLongPast(param.lastReport.load())) {
        param.lastReport.clear();
        param.lastExpected.clear();
        return;
    }
    param.lastReport.store(lag_.now());
}

void OutputEvents::replaceAllReports() {
    for (clap_id id = 0; id < params_.size(); ++id) replaceReports(id);
}

void OutputEvents::noteKnownToHost(clap_id id, double normalized) {
    if (id < params_.size()) params_[id].knownToHost.store(static_cast<float>(normalized));
}

void OutputEvents::reportGestures(Vst::IComponentHandler& handler,
                                  const std::function<std::optional<double>(clap_id)>& current) {
    if (!gestureNews_.take()) return;
    bool anyWaiting = false;
    for (Vst::ParamID id = 0; id < params_.size(); ++id) {
        Param& param = params_[id];
        const bool stillOpen = param.gestureOpen.load();  // read first, so that no edit is left behind its end
        // A newer edit takes the place of one still waiting; finding none leaves that one alone.
        if (const auto edit = param.edit.take()) param.waitingEdit = edit;
        if (param.waitingEdit) {
            const std::optional<double> value = current ? current(id) : param.waitingEdit;
            if (!value) {
                anyWaiting = true;
                // This skips endEdit too, so that an edit open at the host does not end before the
                // waiting value is told.
                continue;
            }
            param.waitingEdit.reset();
            if (static_cast<float>(*value) != param.knownToHost.load()) {
                // The host's edit opens with the first value that is news to it, so a gesture that
                // changes nothing gives neither begin nor end.
                if (!std::exchange(param.hostIsEditing, true)) handler.beginEdit(id);
                // Logged before the call, as the host may send the value back from within
                // performEdit.
                noteReported(param, *value);
                param.knownToHost.store(static_cast<float>(*value));
                handler.performEdit(id, *value);
            }
        }
        if (!stillOpen && std::exchange(param.hostIsEditing, false)) handler.endEdit(id);
    }
    if (anyWaiting) gestureNews_.raise();
}

}  // namespace virela::vst3

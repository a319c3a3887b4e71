/*
 * Other threads leave marks on parameters, and emitOutputEvents turns those marks into CLAP
 * events. A mark says only that there is news: pushValue reads the engine when the event goes out,
 * so several edits between two sweeps leave as one value. The gesture state belongs to the
 * emitting thread, which opens a gesture before an edit's value and closes it once the countdown
 * is over and the editor has let go.
 */
#include "plugin/host/HostParams.h"

#include <algorithm>

#include "base/Saturate.h"
#include "engine/SynthEngine.h"

namespace virela {
namespace {

// Edits closer together than this form one gesture, so that a wheel or a key press does not make one for each step.
constexpr double kGestureGraceSeconds = 0.025;

void push(const clap_output_events_t* out, const clap_event_header_t& event) {
    if (out && out->try_push) out->try_push(out, &event);
}

}  // namespace

// The mark goes last, so that a sweep that takes it finds the countdown and the held flag already
// set.
void HostParams::publishPageEdit(int index, bool held) {
    prolongGesture(index);
    if (held) params_[index].heldInEditor.store(true);
    post(params_[index].pageEditPending);
}

void HostParams::releaseHeld() {
    for (Param& param : params_) param.heldInEditor.store(false);
}

void HostParams::prolongGesture(int index) {
    // At 48000 Hz this is 1200 frames. Each new edit starts the count afresh.
    params_[index].gestureCountdown = saturateRound<std::uint32_t>(engine_.sampleRate() * kGestureGraceSeconds);
}

void HostParams::forgetReportedChanges() {
    for (Param& param : params_) param.hostValueChanged.clear();
}

void HostParams::clearTouched() {
    for (Param& param : params_) param.touched.clear();
}

void HostParams::emitOutputEvents(const clap_output_events_t* out, std::optional<std::uint32_t> frames) {
    // The mark is taken before the sweep, so news posted during the sweep raises it again for the
    // next call. Open gestures need the sweep even without news, or their countdown would stand
    // still.
    if (!anyNews_.take() && openGestures_ == 0) return;
    for (int index = 0; index < kParamCount; ++index) {
        Param& param = params_[index];
        if (param.pageEditPending.take()) {
            if (!param.gestureOpen) setGestureOpen(out, index, true);
            pushValue(out, index, 0);
        }
        if (param.hostValueChanged.take()) pushValue(out, index, CLAP_EVENT_DONT_RECORD);
        if (param.hostValueEcho.take()) pushValue(out, index, 0);
        // Without a frame count the largest number empties the countdown at once. It also runs
        // while the parameter is held, so a late release ends the gesture at the next sweep.
        if (param.gestureOpen && param.countDown(frames.value_or(UINT32_MAX)) && !param.heldInEditor.load())
            setGestureOpen(out, index, false);
    }
}

// True once the countdown has run out. An edit that restarts it meanwhile wins.
bool HostParams::Param::countDown(std::uint32_t frames) {
    std::uint32_t left = gestureCountdown.load();
    // Limiting the step to what is left keeps the unsigned count from wrapping: with 512 frames a
    // call, 1200 goes to 688, 176 and 0.
    const std::uint32_t next = left - std::min(left, frames);
    return gestureCountdown.compare_exchange_strong(left, next) && next == 0;
}

void HostParams::post(Mark& news) {
    // The parameter's own mark comes first. In the other order a sweep could take the shared mark,
    // miss this one and leave it lying until later news.
    news.raise();
    anyNews_.raise();
}

void HostParams::pushValue(const clap_output_events_t* out, int index, std::uint32_t flags) const {
    // The -1 fields are CLAP wildcards: the value holds for the whole parameter and not for one
    // note, port, channel or key.
    const clap_event_param_value_t event{
        .header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, flags},
        .param_id = static_cast<clap_id>(index),
        .cookie = nullptr,
        .note_id = -1,
        .port_index = -1,
        .channel = -1,
        .key = -1,
        .value = paramToNormalized(index, engine_.getParam(index))};
    push(out, event.header);
}

void HostParams::setGestureOpen(const clap_output_events_t* out, int index, bool open) {
    params_[index].gestureOpen = open;
    openGestures_ += open ? 1 : -1;
    const std::uint16_t type = open ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    const clap_event_param_gesture_t event{{sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0},
                                           static_cast<clap_id>(index)};
    push(out, event.header);
}

}  // namespace virela
